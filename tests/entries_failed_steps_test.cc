// SPDX-License-Identifier: MIT
// The entry commands when a step of their sequence fails: which texts still
// run, what the index holds afterwards, what the message line says and that
// the redraw waited for Enter.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "entries/entry_commands.h"
#include "entries/sequence_failures.h"
#include "entries/unstored_texts.h"
#include "screen/prompts.h"
#include "support/catalogue_fixture.h"
#include "support/same_index.h"
#include "support/zip_writer.h"

namespace karvent {
namespace {

using Commands = std::vector<std::string>;
using Texts = std::set<std::string>;

const std::string kExtract12 = "unzip -o -qq data/KARDATA 12";
const std::string kExtract30 = "unzip -o -qq data/KARDATA 30";
const std::string kStore12 = "zip -q data/KARDATA 12";
const std::string kStore30 = "zip -q data/KARDATA 30";
const std::string kStore40 = "zip -q data/KARDATA 40";
const std::string kCopy12To40 = "COPY  12  40";
const std::string kBlank12 = "COPY data/KILL.FIL  12";
const std::string kImport30 = "COPY notes.txt  30";
const std::string kExport12 = "COPY  12 out.txt";

// Where the catalogue stands before the command: after SET with entry 12
// active ("Garden plan", a text in the archive) and 30 and 40 inactive; or
// an index file of 0 bytes, every record unwritten.
enum class Start { kCatalogue, kEmptyIndex };

struct FailureCase {
  const char* name;
  void (*command)(Program&);
  std::vector<std::string> replies;    // the command's own, without the message line's Enter
  Texts failing;                       // these texts end with status 1, every other with 0
  Commands run;                        // exactly these, in this order
  std::map<int, std::string> changed;  // records that differ from before, as "Y" + description
  std::string message;                 // on row 21; empty: no message and no wait
  Start start = Start::kCatalogue;
  bool editor_saves = true;  // the editor leaves a working copy
  int failing_status = 1;    // the status the failing texts end with
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

const Commands kEdit12 = {kExtract12, "editor  12", kStore12, "DEL  12", "DEL  12.*"};
const Commands kEdit30 = {kExtract30, "editor  30", kStore30, "DEL  30", "DEL  30.*"};

const FailureCase kCases[] = {
    // E on entry 12, which has a text: no dialogue, no record write.
    {"EditThatWorks", edit_entry, {"12"}, {}, kEdit12, {}, ""},
    {"EditStoreFails",
     edit_entry,
     {"12"},
     {kStore12},
     {kExtract12, "editor  12", kStore12},
     {},
     "   Storing 12 failed; your text is kept in data/UNSTORED/12."},
    {"EditLeftoversNotFound", edit_entry, {"12"}, {"DEL  12.*"}, kEdit12, {}, ""},
    // E on entry 30, still "Not used": the dialogue writes its record; the
    // extract fails as it always does for an entry without a text.
    {"NewEntryStored", edit_entry, {"30", "Y", "Roses"}, {kExtract30}, kEdit30, {{30, "YRoses"}}, ""},
    {"NewEntryStoreFails",
     edit_entry,
     {"30", "Y", "Roses"},
     {kExtract30, kStore30},
     {kExtract30, "editor  30", kStore30},
     {},
     "   Storing 30 failed; your text is kept in data/UNSTORED/30."},
    {"NewEntryNothingSaved",
     edit_entry,
     {"30", "Y", "Roses"},
     {kExtract30, kStore30},
     {kExtract30, "editor  30", kStore30},
     {},
     "   Storing 30 failed; no file 30 was saved, so 30 is left as it was.",
     Start::kCatalogue,
     false},

    // An editor or viewer the shell could not start (127 not found, 126 not
    // runnable) changed nothing: nothing is stored, and the records go back.
    {"EditorNotFound",
     edit_entry,
     {"12"},
     {"editor  12"},
     {kExtract12, "editor  12", "DEL  12"},
     {},
     "Line 1 (editor) did not start: not found (127).",
     Start::kCatalogue,
     false,
     127},
    {"NewEntryEditorCannotRun",
     edit_entry,
     {"30", "Y", "Roses"},
     {kExtract30, "editor  30"},
     {kExtract30, "editor  30", "DEL  30"},
     {},
     "Line 1 (editor) did not start: cannot run (126).",
     Start::kCatalogue,
     false,
     126},
    // An editor that saved what was typed and then ended with 127 did run.
    {"EditorThatSavedAndEndedWith127",
     edit_entry,
     {"12"},
     {"editor  12"},
     kEdit12,
     {},
     "",
     Start::kCatalogue,
     true,
     127},

    {"ViewThatWorks", view_entry, {"12"}, {}, {kExtract12, "viewer  12", "DEL  12"}, {}, ""},
    {"ViewerNotFound",
     view_entry,
     {"12"},
     {"viewer  12"},
     {kExtract12, "viewer  12", "DEL  12"},
     {},
     "Line 2 (viewer) did not start: not found (127).",
     Start::kCatalogue,
     true,
     127},
    // The viewer would show nothing, or a part of the text.
    {"ViewExtractFails",
     view_entry,
     {"12"},
     {kExtract12},
     {kExtract12},
     {},
     "   Extracting 12 from the archive failed."},

    {"ExportThatWorks", export_entry, {"12", "out.txt"}, {}, {kExtract12, kExport12, "DEL  12"}, {}, ""},
    {"ExportExtractFails",
     export_entry,
     {"12", "out.txt"},
     {kExtract12, kExport12},
     {kExtract12, kExport12},
     {},
     "   Extracting 12 from the archive failed."},
    {"ExportCopyFails",
     export_entry,
     {"12", "out.txt"},
     {kExport12},
     {kExtract12, kExport12, "DEL  12"},
     {},
     "   Copying 12 to the outgoing file failed."},
    {"ExportDeleteFindsNothing",
     export_entry,
     {"12", "out.txt"},
     {"DEL  12"},
     {kExtract12, kExport12, "DEL  12"},
     {},
     ""},

    // C from 12 to 40.
    {"CopyThatWorks",
     copy_entry,
     {"12", "40"},
     {},
     {kExtract12, kCopy12To40, kStore12, kStore40, "DEL  12", "DEL  40"},
     {{40, "YGarden plan"}},
     ""},
    {"CopyExtractFails",
     copy_entry,
     {"12", "40"},
     {kExtract12, kCopy12To40},
     {kExtract12},
     {},
     "   Extracting 12 from the archive failed; both are left as they were."},
    {"CopyCopyFails",
     copy_entry,
     {"12", "40"},
     {kCopy12To40},
     {kExtract12, kCopy12To40, "DEL  12"},
     {},
     "   Copying 12 to 40 failed; both are left as they were."},
    {"CopyStoreOfSourceFails",
     copy_entry,
     {"12", "40"},
     {kStore12},
     {kExtract12, kCopy12To40, kStore12, kStore40, "DEL  12", "DEL  40"},
     {{40, "YGarden plan"}},
     "   Storing 12 failed; 12 is left as it was."},
    {"CopyStoreOfTargetFails",
     copy_entry,
     {"12", "40"},
     {kStore40},
     {kExtract12, kCopy12To40, kStore12, kStore40, "DEL  12", "DEL  40"},
     {},
     "   Storing 40 failed; both are left as they were."},
    {"CopyBothStoresFail",
     copy_entry,
     {"12", "40"},
     {kStore12, kStore40},
     {kExtract12, kCopy12To40, kStore12, kStore40, "DEL  12", "DEL  40"},
     {},
     "   Storing 40 failed; both are left as they were."},
    {"CopyOnEmptyIndexCopyFails",
     copy_entry,
     {"12", "40"},
     {kCopy12To40},
     {kExtract12, kCopy12To40, "DEL  12"},
     {},
     "   Copying 12 to 40 failed; both are left as they were.",
     Start::kEmptyIndex},

    // M from 12 to 40.
    {"MoveThatWorks",
     move_entry,
     {"12", "40"},
     {},
     {kExtract12, kCopy12To40, kStore40, kBlank12, kStore12, "DEL  12", "DEL  40"},
     {{12, "N...... Not used"}, {40, "YGarden plan"}},
     ""},
    {"MoveCopyFails",
     move_entry,
     {"12", "40"},
     {kCopy12To40},
     {kExtract12, kCopy12To40, "DEL  12"},
     {},
     "   Copying 12 to 40 failed; both are left as they were."},
    {"MoveStoreOfTargetFails",
     move_entry,
     {"12", "40"},
     {kStore40},
     {kExtract12, kCopy12To40, kStore40, "DEL  12", "DEL  40"},
     {},
     "   Storing 40 failed; both are left as they were."},
    {"MoveBlankFails",
     move_entry,
     {"12", "40"},
     {kBlank12},
     {kExtract12, kCopy12To40, kStore40, kBlank12, "DEL  12", "DEL  40"},
     {{40, "YGarden plan"}},
     "   Blanking 12 failed; 12 stays active beside its copy 40."},
    {"MoveStoreOfSourceFails",
     move_entry,
     {"12", "40"},
     {kStore12},
     {kExtract12, kCopy12To40, kStore40, kBlank12, kStore12, "DEL  12", "DEL  40"},
     {{40, "YGarden plan"}},
     "   Storing 12 failed; 12 stays active beside its copy 40."},
    {"MoveOnEmptyIndexStoreOfTargetFails",
     move_entry,
     {"12", "40"},
     {kStore40},
     {kExtract12, kCopy12To40, kStore40, "DEL  12", "DEL  40"},
     {},
     "   Storing 40 failed; both are left as they were.",
     Start::kEmptyIndex},

    // I of notes.txt into 30.
    {"ImportThatWorks",
     import_file,
     {"notes.txt", "30", "Roses"},
     {},
     {kImport30, kStore30, "DEL  30"},
     {{30, "YRoses"}},
     ""},
    {"ImportCopyFails",
     import_file,
     {"notes.txt", "30", "Roses"},
     {kImport30},
     {kImport30},
     {},
     "   Copying the incoming file failed; 30 is left as it was."},
    {"ImportStoreFails",
     import_file,
     {"notes.txt", "30", "Roses"},
     {kStore30},
     {kImport30, kStore30},
     {},
     "   Storing 30 failed; your text is kept in data/UNSTORED/30."},
    {"ImportDeleteFindsNothing",
     import_file,
     {"notes.txt", "30", "Roses"},
     {"DEL  30"},
     {kImport30, kStore30, "DEL  30"},
     {{30, "YRoses"}},
     ""},
    {"ImportOnEmptyIndexCopyFails",
     import_file,
     {"notes.txt", "30", "Roses"},
     {kImport30},
     {kImport30},
     {},
     "   Copying the incoming file failed; 30 is left as it was.",
     Start::kEmptyIndex},

    // K of entry 12.
    {"KillThatWorks", kill_entry, {"12", "Y"}, {}, {kBlank12, kStore12, "DEL  12"}, {{12, "N...... Not used"}}, ""},
    {"KillBlankFails",
     kill_entry,
     {"12", "Y"},
     {kBlank12},
     {kBlank12},
     {},
     "   Blanking 12 failed; 12 is left as it was."},
    {"KillStoreFails",
     kill_entry,
     {"12", "Y"},
     {kStore12},
     {kBlank12, kStore12, "DEL  12"},
     {},
     "   Storing 12 failed; 12 is left as it was."},
    {"KillOnEmptyIndexBlankFails",
     kill_entry,
     {"12", "Y"},
     {kBlank12},
     {kBlank12},
     {},
     "   Blanking 12 failed; 12 is left as it was.",
     Start::kEmptyIndex},
};

class FailedSteps : public CatalogueFixture, public ::testing::WithParamInterface<FailureCase> {
 protected:
  void start(Start start) {
    if (start == Start::kEmptyIndex) return;  // the fixture's index file is empty
    put_all_inactive();
    put_record(12, 'Y', "Garden plan");
  }

  // The bytes the index must hold afterwards: those before, with the
  // changed records in place.
  std::string expected_index(const std::string& before, const std::map<int, std::string>& changed) const {
    std::string bytes = before;
    for (const auto& [n, status_and_description] : changed) {
      const std::string wanted = record(status_and_description[0], status_and_description.substr(1));
      const size_t offset = static_cast<size_t>(n - 1) * kRecordSize;
      if (bytes.size() < offset + kRecordSize) bytes.resize(offset + kRecordSize, '\0');
      bytes.replace(offset, kRecordSize, wanted);
    }
    return bytes;
  }
};

TEST_P(FailedSteps, RunOnlyWhatIsSafeAndSayWhatFailed) {
  const FailureCase& c = GetParam();
  start(c.start);
  const std::string before = index_bytes();
  shell.status = [&](const std::string& text) { return c.failing.count(text) ? c.failing_status : 0; };
  // An editor that saves leaves the working copy the store then finds.
  shell.effect = [&](const std::string& text) {
    if (c.editor_saves && text.starts_with("editor ")) write_file(text.substr(8), "typed text\n");
    if (text == kImport30) write_file("30", "imported text\n");
  };
  for (const std::string& reply : c.replies) screen.type(reply);
  screen.type("");  // the message line's Enter, when it asks

  c.command(program);

  EXPECT_EQ(shell.commands, c.run);
  EXPECT_PRED_FORMAT2(SameIndex, expected_index(before, c.changed), index_bytes());
  if (c.message.empty()) {
    EXPECT_EQ(screen.replies_left(), 1u) << "a sequence that worked waited";
    EXPECT_EQ(screen.row_trimmed(21), "");
  } else {
    EXPECT_EQ(screen.replies_left(), 0u) << "the redraw did not wait for Enter";
    EXPECT_EQ(screen.row_trimmed(21), c.message + " ENTER?");
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, FailedSteps, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// The configured line, cut with "..." where the message would not fit the
// message line; other statuses are no failure to start.
TEST(ToolDidNotStart, SaysWhichLineAndWhyWithinTheMessageLine) {
  EXPECT_EQ(tool_did_not_start(1, "no-such-editor", 127), "Line 1 (no-such-editor) did not start: not found (127).");
  const std::string long_line = "eval \"${VISUAL:-${EDITOR:-$(command -v editor||echo vi)}}\"";
  const std::optional<std::string> cut = tool_did_not_start(2, long_line, 126);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), kLongestMessage);
  EXPECT_EQ(*cut, "Line 2 (" + long_line.substr(0, 27) + "...) did not start: cannot run (126).");
  for (const int status : {0, 1, 2, 125, 128, 130}) EXPECT_FALSE(tool_did_not_start(1, "editor", status)) << status;
}

class FailureBeforeTheTool : public CatalogueFixture {
 protected:
  void SetUp() override {
    put_all_inactive();
    put_record(12, 'Y', "Garden plan");
    // The archive holds the text that the extract fails to give.
    write_zip("data/KARDATA.zip", {{"12", "the stored text\n"}});
    shell.status = [](const std::string& text) { return text.starts_with("unzip") ? 9 : 0; };
    // What stood on the message line, and whether its Enter had been
    // taken, when the editor or viewer started.
    shell.effect = [&](const std::string& text) {
      if (text.starts_with("editor") || text.starts_with("viewer")) {
        message_when_tool_ran = screen.row_trimmed(21);
        replies_when_tool_ran = screen.replies_left();
      }
    };
  }
  std::string message_when_tool_ran;
  size_t replies_when_tool_ran = 99;
};

// An editor takes the whole screen: the archiver's words must be read
// before it starts, not after it ends; after a failed extract the viewer
// never starts.
TEST_F(FailureBeforeTheTool, EditAsksBeforeTheEditorStartsAndViewEnds) {
  screen.type("12");
  screen.type("Y");
  edit_entry(program);
  EXPECT_EQ(message_when_tool_ran, "   Extracting 12 failed. Edit an empty text instead? Y/N? Y");
  EXPECT_EQ(replies_when_tool_ran, 0u);
  shell.commands.clear();
  screen.type("12");
  screen.type("");
  view_entry(program);
  EXPECT_EQ(shell.commands, (Commands{kExtract12}));
  EXPECT_EQ(screen.row_trimmed(21), "   Extracting 12 from the archive failed. ENTER?");
}

TEST_F(FailureBeforeTheTool, EditWaitsAgainWhenItsStoreFailsToo) {
  shell.status = [](const std::string& text) { return text.starts_with("unzip") || text.starts_with("zip") ? 1 : 0; };
  shell.effect = [](const std::string& text) {
    if (text == "editor  12") write_file("12", "the text as the editor left it\n");
  };
  screen.type("12");
  screen.type("Y");  // after the extract: edit an empty text
  screen.type("");   // after the store
  edit_entry(program);
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_EQ(screen.row_trimmed(21), "   Storing 12 failed; your text is kept in data/UNSTORED/12. ENTER?");
  EXPECT_EQ(read_file("data/UNSTORED/12"), "the text as the editor left it\n");
}

// Every message leaves room on row 21 for " ENTER? ", whatever the numbers.
TEST(FailureMessages, FitOnTheMessageLineWithItsEnter) {
  const std::vector<std::string> messages = {extract_failed(999),
                                             extract_failed_both_kept(999),
                                             store_failed_text_parked(999, std::string(200, 'd') + "/UNSTORED/999.12"),
                                             extract_failed_edit_empty(999) + "? ",
                                             store_failed_nothing_saved(999),
                                             import_copy_failed(999),
                                             copy_failed_both_kept(999, 998),
                                             store_failed_both_kept(999),
                                             store_failed_left_as_it_was(999),
                                             blank_failed_left_as_it_was(999),
                                             blank_failed_beside_copy(999, 998),
                                             store_failed_beside_copy(999, 998),
                                             export_copy_failed(999)};
  for (const std::string& message : messages) {
    EXPECT_LE(message.size() + std::string(" ENTER? ").size(), 80u) << message;
  }
}

}  // namespace
}  // namespace karvent
