// SPDX-License-Identifier: MIT
// Parked texts, found from the folder UNSTORED/ of their own data directory:
// their names, their catalogue, a new run, the order of the refusals, a
// working copy already in the way, an extract that makes a link, E's
// question after a failed extract, X to its own working copy, and the run
// that ends while a failure message waits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/data_directory_switch.h"
#include "app/program_run.h"
#include "entries/entry_commands.h"
#include "entries/unstored_texts.h"
#include "support/catalogue_fixture.h"
#include "support/fatal_error_number.h"
#include "support/same_index.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;
using Commands = std::vector<std::string>;

const std::string kExtract12 = "unzip -o -qq data/KARDATA 12";
const std::string kStore12 = "zip -q data/KARDATA 12";
const std::string kEdit12Tail[] = {"editor  12", kStore12, "DEL  12", "DEL  12.*"};

// SET's catalogue with 12 ("Garden plan") and 5 ("Roses") active, 30 and
// 40 inactive.
class Unstored : public CatalogueFixture {
 protected:
  Unstored() {
    put_all_inactive();
    put_record(12, 'Y', "Garden plan");
    put_record(5, 'Y', "Roses");
  }
  void park(int n, const std::string& text, const std::string& data_directory = "data/") {
    fs::create_directories(data_directory + "UNSTORED");
    write_file(data_directory + "UNSTORED/" + std::to_string(n), text);
  }
  void type(const std::vector<std::string>& replies) {
    for (const std::string& reply : replies) screen.type(reply);
  }
};

TEST_F(Unstored, NamesCountUpAndTheNewestIsTheHighest) {
  EXPECT_EQ(newest_unstored_text(program, 12), std::nullopt);
  for (const std::string expected : {"data/UNSTORED/12", "data/UNSTORED/12.1", "data/UNSTORED/12.2"}) {
    write_file("12", expected);
    EXPECT_EQ(park_working_copy(program, 12), expected);
    EXPECT_FALSE(fs::exists("12"));
    EXPECT_EQ(read_file(expected), expected);
  }
  // A removed name in between is not taken again: the newest stays the last.
  fs::remove("data/UNSTORED/12.1");
  write_file("12", "fourth");
  EXPECT_EQ(park_working_copy(program, 12), "data/UNSTORED/12.3");
  EXPECT_EQ(newest_unstored_text(program, 12), "data/UNSTORED/12.3");
  // Names of other entries and other shapes are none of 12's.
  for (const char* other : {"120", "1", "12.01", "12.x", "12.3.1", "12.bak"})
    write_file("data/UNSTORED/" + std::string(other), "");
  EXPECT_EQ(newest_unstored_text(program, 12), "data/UNSTORED/12.3");
  EXPECT_EQ(newest_unstored_text(program, 1), "data/UNSTORED/1");
  // A link is never a parked text, though its name is taken.
  fs::create_symlink("/etc/passwd", "data/UNSTORED/12.9");
  EXPECT_EQ(newest_unstored_text(program, 12), "data/UNSTORED/12.3");
  write_file("12", "fifth");
  EXPECT_EQ(park_working_copy(program, 12), "data/UNSTORED/12.10");
}

TEST_F(Unstored, AnEmptyDataDirectoryParksInTheWorkingDirectory) {
  program.config_lines[6] = "";
  program.data_directories[0] = "";
  fs::copy_file("data/KARVENT.KEY", "KARVENT.KEY");
  enter_data_directory(program, 1);
  write_file("12", "text");
  EXPECT_EQ(park_working_copy(program, 12), "UNSTORED/12");
}

// Each catalogue has its own folder: after DIR the other catalogue's entry
// 12 is its own, extracted as usual, and the parked text waits for its own.
TEST_F(Unstored, AnotherCatalogueExtractsItsOwnEntry) {
  park(12, "catalogue one's text\n");
  fs::create_directory("two");
  write_file("two/KARVENT.KEY", record('Y', "Two's own 12"));
  enter_data_directory(program, 2);
  type({"12"});
  edit_entry(program);
  EXPECT_EQ(shell.commands.front(), "unzip -o -qq two/KARDATA 12");
  EXPECT_EQ(shell.commands.size(), 5u);
  EXPECT_EQ(read_file("data/UNSTORED/12"), "catalogue one's text\n");
  EXPECT_FALSE(fs::exists("two/UNSTORED"));
}

// Nothing lives in memory: a new run of the catalogue finds the text.
TEST_F(Unstored, ANewRunFindsTheParkedText) {
  park(12, "typed\n");
  Program next_run{screen, shell};
  next_run.config_lines = program.config_lines;
  next_run.data_directories = program.data_directories;
  program.index.close();
  enter_data_directory(next_run, 1);
  type({"12", ""});
  edit_entry(next_run);
  EXPECT_EQ(shell.commands, Commands(std::begin(kEdit12Tail), std::end(kEdit12Tail)));
  EXPECT_FALSE(fs::exists("data/UNSTORED/12"));
}

struct RefusalCase {
  const char* name;
  std::function<void(Program&)> command;
  std::vector<std::string> replies;  // the command's own
  int parked;                        // the entry with a parked text
  std::string message;               // row 21, without " ENTER?"
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class UnstoredRefusals : public Unstored, public ::testing::WithParamInterface<RefusalCase> {};

// The command's own checks come first; the parked text's refusal names it.
TEST_P(UnstoredRefusals, ComeAfterTheCommandsOwnChecks) {
  const RefusalCase& c = GetParam();
  park(c.parked, "typed\n");
  const std::string index_before = index_bytes();
  type(c.replies);
  screen.type("");
  c.command(program);
  EXPECT_TRUE(shell.commands.empty());
  EXPECT_EQ(screen.row_trimmed(21), c.message + " ENTER?");
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
  EXPECT_EQ(read_file("data/UNSTORED/" + std::to_string(c.parked)), "typed\n");
}

const std::string kParked30 = "   data/UNSTORED/30 was not stored; E 30 stores it.";

INSTANTIATE_TEST_SUITE_P(
    Commands, UnstoredRefusals,
    ::testing::Values(
        RefusalCase{"ViewInactive", view_entry, {"30"}, 30, "        The file is inactive....try another"},
        RefusalCase{"KillInactive", kill_entry, {"30"}, 30, "         The file is already inactive......try again "},
        RefusalCase{"ExportInactive", export_entry, {"30"}, 30, "    File is inactive...... try again"},
        RefusalCase{"CopyFromInactive", copy_entry, {"30", "40"}, 30, "      File 1 must be active... Try again"},
        RefusalCase{"CopyToActive", copy_entry, {"12", "5"}, 5, "      File 2 must be inactive... Try again"},
        RefusalCase{
            "ImportIntoActive", import_file, {"in.txt", "12"}, 12, "    File is already active...... try again"},
        RefusalCase{"ImportIntoParked", import_file, {"in.txt", "30"}, 30, kParked30},
        RefusalCase{"CopyToParked", copy_entry, {"12", "30"}, 30, kParked30},
        RefusalCase{"MoveToParked", move_entry, {"12", "30"}, 30, kParked30},
        RefusalCase{"KillParked", kill_entry, {"5"}, 5, "   data/UNSTORED/5 was not stored; E 5 stores it."},
        RefusalCase{
            "ExportParked", export_entry, {"5", "out.txt"}, 5, "   data/UNSTORED/5 was not stored; E 5 stores it."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(Unstored, ARefusalShortensALongPathFromTheFront) {
  const std::string long_directory = "data/" + std::string(60, 'x') + "/";
  fs::create_directories(long_directory);
  fs::copy_file("data/KARVENT.KEY", long_directory + "KARVENT.KEY");
  program.data_directories[0] = program.config_lines[6] = long_directory;
  enter_data_directory(program, 1);
  park(12, "typed\n", long_directory);
  type({"12", ""});
  view_entry(program);
  const std::string row = screen.row_trimmed(21);
  EXPECT_EQ(row, "   ..." + std::string(22, 'x') + "/UNSTORED/12 was not stored; E 12 stores it. ENTER?");
  EXPECT_LE(row.size() + 1, 80u);
}

struct InTheWayCase {
  const char* name;
  std::function<void(Program&)> command;
  std::vector<std::string> replies;  // the command's own, up to its sequence
  int in_the_way;                    // the file already in the working directory
  Commands run;                      // after the parking; E edits the parked file
};

void PrintTo(const InTheWayCase& c, std::ostream* out) { *out << c.name; }

class WorkingCopyInTheWay : public Unstored, public ::testing::WithParamInterface<InTheWayCase> {};

// A file left by a kill during the editor, or the user's own, is parked
// before anything could write over it; the entry then has a parked text.
TEST_P(WorkingCopyInTheWay, IsParkedFirst) {
  const InTheWayCase& c = GetParam();
  const std::string name = std::to_string(c.in_the_way);
  write_file(name, "left here\n");
  type(c.replies);
  screen.type("");  // after "moved to"
  screen.type("");  // after the refusal, or E's "Editing"
  c.command(program);
  EXPECT_EQ(shell.commands, c.run);
  EXPECT_EQ(screen.replies_left(), 0u);
  if (c.run.empty()) {
    EXPECT_EQ(read_file("data/UNSTORED/" + name), "left here\n");
    EXPECT_EQ(screen.row_trimmed(21), "   data/UNSTORED/" + name + " was not stored; E " + name + " stores it. ENTER?");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WorkingCopyInTheWay,
    ::testing::Values(InTheWayCase{"Edit", edit_entry, {"12"}, 12, {"editor  12", kStore12, "DEL  12", "DEL  12.*"}},
                      InTheWayCase{"View", view_entry, {"12"}, 12, {}},
                      InTheWayCase{"Export", export_entry, {"12", "out.txt"}, 12, {}},
                      InTheWayCase{"Kill", kill_entry, {"12"}, 12, {}},
                      InTheWayCase{"Import", import_file, {"in.txt", "30"}, 30, {}},
                      InTheWayCase{"CopyTarget", copy_entry, {"12", "40"}, 40, {}},
                      InTheWayCase{"MoveSource", move_entry, {"12", "40"}, 12, {}}),
    [](const ::testing::TestParamInfo<InTheWayCase>& info) { return info.param.name; });

TEST_F(Unstored, TheMessageNamesWhereTheFileInTheWayWent) {
  write_file("12", "left here\n");
  type({"12", ""});
  shell.effect = [&](const std::string& text) {
    if (text == "editor  12") {
      EXPECT_EQ(read_file("12"), "left here\n");
    }
  };
  screen.type("");
  edit_entry(program);
  // The first message, then E's own; the row shows the last.
  EXPECT_EQ(screen.row_trimmed(21), "   Editing data/UNSTORED/12, the text not yet stored. ENTER?");
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_FALSE(fs::exists("data/UNSTORED/12"));
}

// A link (or a folder) named 12 would be written through: nothing runs.
TEST_F(Unstored, ALinkInTheWayIsLeftAloneAndNothingRuns) {
  write_file("outside", "not the catalogue's\n");
  fs::create_symlink("outside", "12");
  for (void (*command)(Program&) : {edit_entry, view_entry, kill_entry}) {
    type({"12", ""});
    command(program);
    EXPECT_EQ(screen.row_trimmed(21), "   The 12 here is not a plain file; move it away and try again. ENTER?");
  }
  EXPECT_TRUE(shell.commands.empty());
  EXPECT_TRUE(fs::is_symlink("12"));
  EXPECT_EQ(read_file("outside"), "not the catalogue's\n");
  EXPECT_FALSE(fs::exists("data/UNSTORED"));
}

struct LinkMemberCase {
  const char* name;
  std::function<void(Program&)> command;
  std::vector<std::string> replies;
  Commands run;
};

void PrintTo(const LinkMemberCase& c, std::ostream* out) { *out << c.name; }

class LinkMember : public Unstored, public ::testing::WithParamInterface<LinkMemberCase> {};

// A member stored as a link: the extract makes the link, which is removed
// before anything reads or writes through it, and the records go back.
TEST_P(LinkMember, IsRemovedAndNothingRunsOnIt) {
  const LinkMemberCase& c = GetParam();
  write_file("outside", "not the catalogue's\n");
  shell.effect = [](const std::string& text) {
    if (text == kExtract12) fs::create_symlink("outside", "12");
  };
  const std::string index_before = index_bytes();
  type(c.replies);
  screen.type("");
  c.command(program);
  EXPECT_EQ(shell.commands, c.run);
  EXPECT_EQ(screen.row_trimmed(21), "   The extracted 12 is not a plain file; it was removed, nothing run. ENTER?");
  EXPECT_FALSE(fs::exists(fs::symlink_status("12")));
  EXPECT_EQ(read_file("outside"), "not the catalogue's\n");
  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
}

INSTANTIATE_TEST_SUITE_P(Commands, LinkMember,
                         ::testing::Values(LinkMemberCase{"Edit", edit_entry, {"12"}, {kExtract12}},
                                           LinkMemberCase{"View", view_entry, {"12"}, {kExtract12}},
                                           LinkMemberCase{"Export", export_entry, {"12", "out.txt"}, {kExtract12}},
                                           LinkMemberCase{"Copy", copy_entry, {"12", "40"}, {kExtract12}},
                                           LinkMemberCase{"Move", move_entry, {"12", "40"}, {kExtract12}}),
                         [](const ::testing::TestParamInfo<LinkMemberCase>& info) { return info.param.name; });

struct QuestionCase {
  const char* name;
  char status;              // record 12; 0: never written
  std::string description;  // record 12
  std::vector<std::string> replies;
  bool asked;
  bool editor_runs;
};

void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.name; }

class FailedExtract : public CatalogueFixture, public ::testing::WithParamInterface<QuestionCase> {};

// Only an entry that has a text asks; anything but Y ends E with nothing
// else run, so the archived text is never replaced by an empty one.
TEST_P(FailedExtract, AsksBeforeAnEmptyTextCanReplaceTheArchivedOne) {
  const QuestionCase& c = GetParam();
  if (c.status != 0) {
    put_all_inactive();
    put_record(12, c.status, c.description);
  }
  const std::string index_before = index_bytes();
  shell.status = [](const std::string& text) { return text == kExtract12 ? 11 : 0; };
  // A failed extract may leave part of the member behind.
  shell.effect = [](const std::string& text) {
    if (text == kExtract12) write_file("12", "half of the te");
    if (text == "editor  12") {
      EXPECT_FALSE(fs::exists("12")) << "the editor was given a part of the text";
      write_file("12", "new\n");
    }
  };
  for (const std::string& reply : c.replies) screen.type(reply);
  edit_entry(program);
  const std::string question = "   Extracting 12 failed. Edit an empty text instead? Y/N? ";
  EXPECT_EQ(screen.row_text(21).substr(0, question.size()) == question, c.asked) << screen.row_text(21);
  if (c.editor_runs) {
    EXPECT_EQ(shell.commands, (Commands{kExtract12, "editor  12", kStore12, "DEL  12", "DEL  12.*"}));
  } else {
    EXPECT_EQ(shell.commands, (Commands{kExtract12}));
    EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
    EXPECT_FALSE(fs::exists("12"));
  }
  EXPECT_EQ(screen.replies_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FailedExtract,
    ::testing::Values(QuestionCase{"Yes", 'Y', "Garden plan", {"12", "Y"}, true, true},
                      QuestionCase{"LowerYes", 'Y', "Garden plan", {"12", "y"}, true, true},
                      QuestionCase{"No", 'Y', "Garden plan", {"12", "N"}, true, false},
                      QuestionCase{"Enter", 'Y', "Garden plan", {"12", ""}, true, false},
                      QuestionCase{"YesInFull", 'Y', "Garden plan", {"12", "YES"}, true, false},
                      QuestionCase{"InactiveDescribedEntry", 'N', "Old notes", {"12", "N"}, true, false},
                      QuestionCase{"NotUsed", 'N', "...... Not used", {"12", "Y", "Roses"}, false, true},
                      QuestionCase{"NeverWritten", 0, "", {"12"}, false, true}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) { return info.param.name; });

// A run that ends at the question (a signal, the input closed) has run
// nothing after the extract.
TEST_F(Unstored, ARunEndedAtTheQuestionRunsNothingMore) {
  shell.status = [](const std::string& text) { return text == kExtract12 ? 11 : 0; };
  type({"12"});
  EXPECT_THROW(edit_entry(program), EndOfInput);
  EXPECT_EQ(shell.commands, (Commands{kExtract12}));
}

// X to the name of its own working copy: the DEL that ends X would remove
// the export. A parked text is one of the catalogue's own files.
TEST_F(Unstored, ExportRefusesItsOwnWorkingCopyAndTheParkedTexts) {
  park(30, "typed\n");
  fs::create_directory("sub");
  const std::pair<const char*, const char*> cases[] = {
      {"5", "   5 is the working copy of 5; try another name."},
      {"./5", "   ./5 is the working copy of 5; try another name."},
      {".", "   . is the working copy of 5; try another name."},
      {"data/UNSTORED/30", "   data/UNSTORED/30 is one of the catalogue's own files."},
      {"data/UNSTORED/new", "   data/UNSTORED/new is one of the catalogue's own files."},
  };
  for (const auto& [name, message] : cases) {
    type({"5", name, ""});
    export_entry(program);
    EXPECT_EQ(screen.row_trimmed(21), std::string(message) + " ENTER?") << name;
    screen.clear();
  }
  EXPECT_TRUE(shell.commands.empty());
  type({"5", "sub/5"});
  export_entry(program);
  EXPECT_EQ(shell.commands.size(), 3u);
}

// SIGTERM or SIGHUP during a sequence: the sequence ends its store and
// parks the text; the run then ends at the message's Enter, and shut-down
// shows the message on the normal screen.
TEST_F(Unstored, ARunEndedAtTheMessageShowsItAsItEnds) {
  shell.status = [](const std::string& text) { return text == kStore12 ? 1 : 0; };
  shell.effect = [](const std::string& text) {
    if (text == "editor  12") write_file("12", "typed\n");
  };
  type({"12"});
  EXPECT_THROW(edit_entry(program), EndOfInput);
  EXPECT_EQ(read_file("data/UNSTORED/12"), "typed\n");
  shut_down(program);
  EXPECT_EQ(screen.row_trimmed(1), "   Storing 12 failed; your text is kept in data/UNSTORED/12.");
  EXPECT_EQ(screen.row_trimmed(2), "");
}

TEST_F(Unstored, AQuitAfterAMessageThatWasAnsweredShowsNothing) {
  shell.status = [](const std::string& text) { return text == kStore12 ? 1 : 0; };
  type({"12", ""});
  edit_entry(program);
  shut_down(program);
  EXPECT_EQ(screen.row_trimmed(1), "");
}

// Where the text cannot be parked, the run ends with the error and says
// where the text is.
TEST_F(Unstored, AFolderThatCannotBeMadeIsFatalAndNamesTheText) {
  write_file("data/UNSTORED", "a file in the folder's place");
  write_file("12", "typed\n");
  try {
    park_working_copy(program, 12);
    FAIL() << "parked";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.number(), 76);
    ASSERT_EQ(error.advice().size(), 2u);
    EXPECT_EQ(error.advice()[1], "Your text is still in the file 12 of the working directory.");
  }
  EXPECT_EQ(read_file("12"), "typed\n");
}

}  // namespace
}  // namespace karvent
