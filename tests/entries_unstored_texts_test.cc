// SPDX-License-Identifier: MIT
// Parked texts, found from the folder UNSTORED/ of their own data directory,
// each with its record: their names, their order, the question E asks and
// its three answers, the refusals of C, M, I and K, a file found in the way
// (never a text), an extract that makes a link, a failed extract that asks
// only where the archive holds the member, X to the catalogue's own files,
// and the run that ends while a message waits.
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
#include "base/crc32.h"
#include "entries/entry_commands.h"
#include "entries/parked_text_question.h"
#include "entries/parked_texts.h"
#include "entries/versions_folder.h"
#include "support/catalogue_fixture.h"
#include "support/fatal_error_number.h"
#include "support/same_index.h"
#include "support/zip_writer.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;
using Commands = std::vector<std::string>;

const std::string kExtract12 = "unzip -o -qq data/KARDATA 12";
const std::string kStore12 = "zip -q data/KARDATA 12";
const Commands kEdit12 = {kExtract12, "editor  12", kStore12, "DEL  12", "DEL  12.*"};
const Commands kEditParked12 = {"editor  12", kStore12, "DEL  12", "DEL  12.*"};
constexpr std::int64_t kSecond = 1'000'000'000;

// SET's catalogue with 12 ("Garden plan") and 5 ("Roses") active, 30 and
// 40 inactive.
class Unstored : public CatalogueFixture {
 protected:
  Unstored() {
    put_all_inactive();
    put_record(12, 'Y', "Garden plan");
    put_record(5, 'Y', "Roses");
  }
  // A text put there by hand, or by a catalogue that kept no records.
  void park_by_hand(const std::string& name, const std::string& text, const std::string& data_directory = "data/") {
    fs::create_directories(data_directory + "UNSTORED");
    write_file(data_directory + "UNSTORED/" + name, text);
  }
  // A text parked as the catalogue parks one.
  std::string park(int n, const std::string& text, ParkReason reason = ParkReason::kFailedStore,
                   std::int64_t when = time_now(), StartingPoint from = {}) {
    write_file("waiting", text);
    return park_file("data/", "waiting", {n, reason, when, from});
  }
  // The working copy n as the editor finds it, and what it types.
  void editor_types(const std::string& words, int n = 12) {
    shell.effect = [this, words, n](const std::string& text) {
      const std::string name = std::to_string(n);
      if (text == "editor  " + name) {
        seen_by_editor = fs::exists(name) ? read_file(name) : "(none)";
        write_file(name, seen_by_editor + words);
      }
    };
  }
  std::string seen_by_editor;
};

TEST_F(Unstored, ParkingTakesTheLowestFreeNameAndWritesARecordBeside) {
  for (const std::string expected : {"data/UNSTORED/12", "data/UNSTORED/12.1", "data/UNSTORED/12.2"}) {
    EXPECT_EQ(park(12, expected), expected);
    EXPECT_EQ(read_file(expected), expected);
    const std::optional<ParkRecord> record = parse_record(read_file(expected + ".record"));
    ASSERT_TRUE(record) << expected;
    EXPECT_EQ(record->entry, 12);
    EXPECT_EQ(record->reason, ParkReason::kFailedStore);
  }
  EXPECT_FALSE(fs::exists("waiting"));
  // A name freed is taken again; a record alone keeps its name taken; a
  // suffix no counter reaches is no obstacle.
  fs::remove("data/UNSTORED/12.1");
  fs::remove("data/UNSTORED/12.1.record");
  EXPECT_EQ(park(12, "fourth"), "data/UNSTORED/12.1");
  write_file("data/UNSTORED/12.3.record", "entry 12\n");
  park_by_hand("12.999999999", "by hand");
  EXPECT_EQ(park(12, "fifth"), "data/UNSTORED/12.4");
}

TEST_F(Unstored, RecordsReadBackAsWritten) {
  const ParkRecord records[] = {
      {12, ParkReason::kFailedStore, 1797500225 * kSecond + 123456789, {true, TextSum{0xdeadbeef, 42}}},
      {std::nullopt, ParkReason::kFoundInTheWay, 5 * kSecond, {}},
      {999, ParkReason::kInterrupted, 0, {true, std::nullopt}},
      {1, ParkReason::kBroughtBack, 7, {}},
  };
  for (const ParkRecord& record : records) {
    const std::optional<ParkRecord> back = parse_record(record_text(record));
    ASSERT_TRUE(back) << record_text(record);
    EXPECT_EQ(back->entry, record.entry);
    EXPECT_EQ(back->reason, record.reason);
    EXPECT_EQ(back->when, record.when);
    EXPECT_EQ(back->started_from.known, record.started_from.known);
    EXPECT_EQ(back->started_from.sum, record.started_from.sum);
  }
  // A torn or foreign record is none.
  for (const char* bad : {"", "entry 12\nwhy failed store\n", "entry 12\nwhy failed store\nwhen x\nfrom none\n",
                          "entry 12\nwhy failed store\nwhen 2026-12-21T09:17:05.000000000Z\nfrom none"}) {
    EXPECT_FALSE(parse_record(bad)) << bad;
  }
}

// The newest is the one with the latest record, whatever its name; a file
// of no record counts by its time, and belongs to the entry of its name.
TEST_F(Unstored, TheNewestIsByTimeAndEachBelongsToItsRecordsEntry) {
  park(12, "old", ParkReason::kFailedStore, 100 * kSecond);
  park(12, "new", ParkReason::kFailedStore, 300 * kSecond);
  park(12, "middle", ParkReason::kInterrupted, 200 * kSecond);
  park(13, "found", ParkReason::kFoundInTheWay, 400 * kSecond);
  write_file("stray", "x");
  park_file("data/", "stray", {std::nullopt, ParkReason::kFoundInTheWay, time_now(), {}});
  fs::rename("data/UNSTORED/stray", "data/UNSTORED/12.9");
  fs::rename("data/UNSTORED/stray.record", "data/UNSTORED/12.9.record");
  std::vector<std::string> names;
  for (const ParkedText& text : parked_texts_of("data/", 12)) names.push_back(read_file(text.path));
  EXPECT_EQ(names, (std::vector<std::string>{"new", "middle", "old"}));
  EXPECT_EQ(parked_texts_of("data/", 13).size(), 1u);
  // Other shapes and links are no texts of 12's.
  for (const char* other : {"120", "1", "12.01", "12.x", "12.3.1", "12.bak"}) park_by_hand(other, "");
  fs::create_symlink("/etc/passwd", "data/UNSTORED/12.7");
  EXPECT_EQ(parked_texts_of("data/", 12).size(), 3u);
  ASSERT_EQ(parked_texts_of("data/", 1).size(), 1u);
  EXPECT_FALSE(parked_texts_of("data/", 1).front().record);
}

TEST_F(Unstored, ARecordWithoutItsTextGoesAtTheNextEntry) {
  park(12, "kept");
  write_file("data/UNSTORED/12.1.record", record_text({12, ParkReason::kFailedStore, time_now(), {}}));
  fs::create_directories("two");
  enter_data_directory(program, 2);
  enter_data_directory(program, 1);
  EXPECT_FALSE(fs::exists("data/UNSTORED/12.1.record"));
  EXPECT_TRUE(fs::exists("data/UNSTORED/12.record"));
}

TEST_F(Unstored, AnEmptyDataDirectoryParksInTheWorkingDirectory) {
  program.config_lines[6] = "";
  program.data_directories[0] = "";
  fs::copy_file("data/KARVENT.KEY", "KARVENT.KEY");
  enter_data_directory(program, 1);
  write_file("12", "text");
  EXPECT_EQ(park_file("", "12", {12, ParkReason::kFailedStore, time_now(), {}}), "UNSTORED/12");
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

struct AnswerCase {
  const char* name;
  std::string reply;
  Commands run;
  std::string editor_finds;  // the working copy the editor is given
  bool parked_stays;
  bool dropped;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class ParkedTextQuestion : public Unstored, public ::testing::WithParamInterface<AnswerCase> {};

// Y edits the parked text and removes it once its store worked; D moves it
// into VERSIONS/12/ and edits the stored text; anything else edits the
// stored text and leaves the parked one as it is.
TEST_P(ParkedTextQuestion, TheAnswerDecidesWhichTextIsEdited) {
  const AnswerCase& c = GetParam();
  const std::string parked = park(12, "parked words\n", ParkReason::kFailedStore, time_now());
  shell.effect = [](const std::string&) {};
  editor_types("typed\n");
  const auto base_effect = shell.effect;
  shell.effect = [&](const std::string& text) {
    if (text == kExtract12) write_file("12", "stored words\n");
    base_effect(text);
  };
  type({"12", c.reply});
  edit_entry(program);
  EXPECT_EQ(shell.commands, c.run);
  EXPECT_EQ(seen_by_editor, c.editor_finds);
  EXPECT_EQ(fs::exists(parked), c.parked_stays);
  EXPECT_EQ(fs::exists(parked + ".record"), c.parked_stays);
  const std::vector<std::string> versions = version_names("data/VERSIONS/12/");
  EXPECT_EQ(versions.size(), c.dropped ? 1u : 0u);
  if (c.dropped) {
    EXPECT_EQ(read_file("data/VERSIONS/12/" + versions.front()), "parked words\n");
  }
  EXPECT_EQ(screen.replies_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Replies, ParkedTextQuestion,
                         ::testing::Values(AnswerCase{"Yes", "Y", kEditParked12, "parked words\n", false, false},
                                           AnswerCase{"LowerYes", "y", kEditParked12, "parked words\n", false, false},
                                           AnswerCase{"No", "N", kEdit12, "stored words\n", true, false},
                                           AnswerCase{"Enter", "", kEdit12, "stored words\n", true, false},
                                           AnswerCase{"YesInFull", "YES", kEdit12, "stored words\n", true, false},
                                           AnswerCase{"Drop", "D", kEdit12, "stored words\n", false, true},
                                           AnswerCase{"LowerDrop", "d", kEdit12, "stored words\n", false, true}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST_F(Unstored, TheQuestionNamesWhyAndWhenAndFitsTheMessageLine) {
  const std::int64_t when = time_now();
  park(12, "words", ParkReason::kFailedStore, when);
  type({"12"});  // the run ends at the question, which stays on the screen
  EXPECT_THROW(edit_entry(program), EndOfInput);
  const ParkedText newest = parked_texts_of("data/", 12).front();
  const std::string question = parked_text_question(12, newest);
  EXPECT_TRUE(question.starts_with("12: a text not yet stored (failed store, ")) << question;
  EXPECT_TRUE(question.ends_with("). Edit it? Y/N/D")) << question;
  EXPECT_EQ(screen.row_text(21).substr(0, question.size() + 2), question + "? ");
  // The longest there can be.
  ParkedText unknown{"UNSTORED/999", "999", std::nullopt, when};
  EXPECT_EQ(parked_text_question(999, unknown).size(), 72u);
  for (const ParkReason reason : {ParkReason::kFailedStore, ParkReason::kInterrupted, ParkReason::kBroughtBack}) {
    unknown.record = ParkRecord{999, reason, when, {}};
    EXPECT_LE(parked_text_question(999, unknown).size(), 72u);
  }
}

// A file with no record (parked by an older catalogue, or by hand) is asked
// about all the same, its origin unknown.
TEST_F(Unstored, AFileWithoutARecordIsOfferedWithItsOriginUnknown) {
  park_by_hand("12", "by hand\n");
  park_by_hand("12.1", "by hand too\n");
  type({"12"});
  EXPECT_THROW(edit_entry(program), EndOfInput);
  EXPECT_NE(screen.row_text(21).find("(origin unknown, "), std::string::npos) << screen.row_text(21);
  editor_types("");
  type({"12", "Y"});
  shell.commands.clear();
  edit_entry(program);
  EXPECT_EQ(shell.commands, kEditParked12);
  EXPECT_EQ(parked_texts_of("data/", 12).size(), 1u);
}

struct NoteCase {
  const char* name;
  StartingPoint from;                  // the record's
  std::vector<MemberToWrite> archive;  // empty: no archive
  int more;                            // other parked texts of 12
  std::string note;                    // row 22
};

void PrintTo(const NoteCase& c, std::ostream* out) { *out << c.name; }

class ParkedTextNote : public Unstored, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(ParkedTextNote, SaysHowManyMoreAndWhetherTheStoredTextChanged) {
  const NoteCase& c = GetParam();
  if (!c.archive.empty()) write_zip("data/KARDATA.zip", c.archive);
  for (int k = 0; k < c.more; ++k) park(12, "older", ParkReason::kFailedStore, (k + 1) * kSecond);
  park(12, "newest", ParkReason::kFailedStore, time_now(), c.from);
  type({"12"});  // the run ends at the question, which stays on the screen
  EXPECT_THROW(edit_entry(program), EndOfInput);
  EXPECT_EQ(screen.row_trimmed(22), c.note);
}

const TextSum kOldSum = text_sum("old words\n");

INSTANTIATE_TEST_SUITE_P(
    Cases, ParkedTextNote,
    ::testing::Values(
        NoteCase{"Same", {true, kOldSum}, {{"12", "old words\n"}}, 0, "   The stored text is the one it started from."},
        NoteCase{"Changed", {true, kOldSum}, {{"12", "other words\n"}}, 0, "   The stored text changed since."},
        NoteCase{"NoneThenNoneNow", {true, std::nullopt}, {}, 0, "   The stored text is the one it started from."},
        NoteCase{"NoneThenOneNow", {true, std::nullopt}, {{"12", "new\n"}}, 0, "   The stored text changed since."},
        NoteCase{"NotKnown",
                 {},
                 {{"12", "old words\n"}},
                 2,
                 "   2 more not yet stored. Whether the stored text changed since is not known."}),
    [](const ::testing::TestParamInfo<NoteCase>& info) { return info.param.name; });

struct RefusalCase {
  const char* name;
  std::function<void(Program&)> command;
  std::vector<std::string> replies;  // the command's own
  int parked;                        // the entry with a parked text
  std::string message;               // row 21, without " ENTER?"
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class UnstoredRefusals : public Unstored, public ::testing::WithParamInterface<RefusalCase> {};

// The command's own checks come first; the parked text's refusal names it
// and the way out.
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

const std::string kParked30 = "   data/UNSTORED/30 is not stored yet; E 30 offers it.";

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
        RefusalCase{
            "CopyFromParked", copy_entry, {"5", "30"}, 5, "   data/UNSTORED/5 is not stored yet; E 5 offers it."},
        RefusalCase{"MoveToParked", move_entry, {"12", "30"}, 30, kParked30},
        RefusalCase{"KillParked", kill_entry, {"5"}, 5, "   data/UNSTORED/5 is not stored yet; E 5 offers it."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// V and X change no text: they show or copy out the stored one.
TEST_F(Unstored, ViewAndExportGoOnBesideAParkedText) {
  park(12, "typed\n");
  type({"12"});
  view_entry(program);
  type({"12", "out.txt"});
  export_entry(program);
  EXPECT_EQ(shell.commands, (Commands{kExtract12, "viewer  12", "DEL  12", kExtract12, "COPY  12 out.txt", "DEL  12"}));
}

TEST_F(Unstored, ARefusalShortensALongPathFromTheFront) {
  const std::string long_directory = "data/" + std::string(60, 'x') + "/";
  fs::create_directories(long_directory);
  fs::copy_file("data/KARVENT.KEY", long_directory + "KARVENT.KEY");
  program.data_directories[0] = program.config_lines[6] = long_directory;
  enter_data_directory(program, 1);
  park_by_hand("12", "typed\n", long_directory);
  type({"12", ""});
  kill_entry(program);
  const std::string row = screen.row_trimmed(21);
  EXPECT_EQ(row, "   ..." + std::string(19, 'x') + "/UNSTORED/12 is not stored yet; E 12 offers it. ENTER?");
  EXPECT_LE(row.size() + 1, 80u);
}

struct InTheWayCase {
  const char* name;
  std::function<void(Program&)> command;
  std::vector<std::string> replies;  // the command's own, "" for the Enter after "moved to"
  int in_the_way;                    // the file already in the working directory
  size_t commands_run;               // the command's whole sequence
};

void PrintTo(const InTheWayCase& c, std::ostream* out) { *out << c.name; }

class WorkingCopyInTheWay : public Unstored, public ::testing::WithParamInterface<InTheWayCase> {};

// A stray, an export or a leftover named like an entry is never taken for
// its text: it is parked for no entry, the message says where, the command
// goes on with the stored text, and nothing ever offers it.
TEST_P(WorkingCopyInTheWay, IsParkedForNoEntryAndTheCommandGoesOn) {
  const InTheWayCase& c = GetParam();
  const std::string name = std::to_string(c.in_the_way);
  write_file(name, "left here\n");
  type(c.replies);
  c.command(program);
  EXPECT_EQ(shell.commands.size(), c.commands_run) << ::testing::PrintToString(shell.commands);
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_EQ(read_file("data/UNSTORED/" + name), "left here\n");
  const std::optional<ParkRecord> record = parse_record(read_file("data/UNSTORED/" + name + ".record"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->entry, std::nullopt);
  EXPECT_EQ(record->reason, ParkReason::kFoundInTheWay);
  EXPECT_TRUE(parked_texts_of("data/", c.in_the_way).empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, WorkingCopyInTheWay,
                         ::testing::Values(InTheWayCase{"Edit", edit_entry, {"12", ""}, 12, 5},
                                           InTheWayCase{"View", view_entry, {"12", ""}, 12, 3},
                                           InTheWayCase{"Export", export_entry, {"12", "out.txt", ""}, 12, 3},
                                           InTheWayCase{"Kill", kill_entry, {"12", "", "Y"}, 12, 3},
                                           InTheWayCase{"Import", import_file, {"in.txt", "30", "", "Notes"}, 30, 3},
                                           InTheWayCase{"CopyTarget", copy_entry, {"12", "40", ""}, 40, 6},
                                           InTheWayCase{"MoveSource", move_entry, {"12", "40", ""}, 12, 7}),
                         [](const ::testing::TestParamInfo<InTheWayCase>& info) { return info.param.name; });

// X 12 to the name 13, then E 13: the export is not text 13.
TEST_F(Unstored, AnExportNamedLikeAnEntryIsNotItsText) {
  put_record(13, 'Y', "Thirteen");
  shell.effect = [](const std::string& text) {
    if (text == kExtract12) write_file("12", "text twelve\n");
    if (text == "COPY  12 13") fs::copy_file("12", "13");
    if (text == "DEL  12") fs::remove("12");
  };
  type({"12", "13"});
  export_entry(program);
  ASSERT_EQ(read_file("13"), "text twelve\n");
  editor_types("", 13);
  type({"13", ""});
  edit_entry(program);
  EXPECT_EQ(shell.commands.back(), "DEL  13.*");
  EXPECT_EQ(seen_by_editor, "(none)");  // the extract of 13 made nothing here
  EXPECT_TRUE(parked_texts_of("data/", 13).empty());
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

enum class Archive { kNone, kWithout12, kWith12, kAnotherArchivers };

struct QuestionCase {
  const char* name;
  Archive archive;
  char status;              // record 12; 0: never written
  std::string description;  // record 12
  std::vector<std::string> replies;
  bool asked;
  bool editor_runs;
};

void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.name; }

class FailedExtract : public CatalogueFixture, public ::testing::WithParamInterface<QuestionCase> {};

// Wherever the archive holds member 12 (or cannot tell), whatever the
// record says, the user decides; anything but Y ends E with nothing else
// run, so the archived text is never replaced by an empty one.
TEST_P(FailedExtract, AsksWheneverTheArchiveMayHoldTheText) {
  const QuestionCase& c = GetParam();
  if (c.status != 0) {
    put_all_inactive();
    put_record(12, c.status, c.description);
  }
  if (c.archive == Archive::kWithout12) write_zip("data/KARDATA.zip", {{"13", "thirteen\n"}});
  if (c.archive == Archive::kWith12) write_zip("data/KARDATA.zip", {{"12", "twelve\n"}});
  if (c.archive == Archive::kAnotherArchivers) write_file("data/KARDATA.7z", "7z\xbc\xaf\x27\x1c");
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
  // Another archiver's member is kept by its own extract, in a private folder.
  Commands run = c.archive == Archive::kAnotherArchivers ? Commands{"unzip -o -qq ../data/KARDATA 12"} : Commands{};
  if (c.editor_runs) {
    run.insert(run.end(), kEdit12.begin(), kEdit12.end());
    EXPECT_EQ(shell.commands, run);
  } else {
    run.push_back(kExtract12);
    EXPECT_EQ(shell.commands, run);
    EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
    EXPECT_FALSE(fs::exists("12"));
  }
  EXPECT_EQ(screen.replies_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FailedExtract,
    ::testing::Values(
        QuestionCase{"Yes", Archive::kWith12, 'Y', "Garden plan", {"12", "Y"}, true, true},
        QuestionCase{"LowerYes", Archive::kWith12, 'Y', "Garden plan", {"12", "y"}, true, true},
        QuestionCase{"No", Archive::kWith12, 'Y', "Garden plan", {"12", "N"}, true, false},
        QuestionCase{"Enter", Archive::kWith12, 'Y', "Garden plan", {"12", ""}, true, false},
        QuestionCase{"YesInFull", Archive::kWith12, 'Y', "Garden plan", {"12", "YES"}, true, false},
        QuestionCase{
            "NotUsedWithAMember", Archive::kWith12, 'N', "...... Not used", {"12", "Y", "Roses", "N"}, true, false},
        QuestionCase{"NeverWrittenWithAMember", Archive::kWith12, 0, "", {"12", "N"}, true, false},
        QuestionCase{
            "AnotherArchiverCannotTell", Archive::kAnotherArchivers, 'Y', "Garden plan", {"12", "Y", "N"}, true, false},
        QuestionCase{
            "NotUsedWithoutAMember", Archive::kWithout12, 'N', "...... Not used", {"12", "Y", "Roses"}, false, true},
        QuestionCase{"DescribedWithoutAMember", Archive::kWithout12, 'Y', "Garden plan", {"12"}, false, true},
        QuestionCase{"NoArchiveYet", Archive::kNone, 0, "", {"12"}, false, true}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) { return info.param.name; });

// A run that ends at the question (a signal, the input closed) has run
// nothing after the extract; its journal stays for the next start.
TEST_F(Unstored, ARunEndedAtTheQuestionRunsNothingMore) {
  write_zip("data/KARDATA.zip", {{"12", "twelve\n"}});
  shell.status = [](const std::string& text) { return text == kExtract12 ? 11 : 0; };
  type({"12"});
  EXPECT_THROW(edit_entry(program), EndOfInput);
  EXPECT_EQ(shell.commands, (Commands{kExtract12}));
  EXPECT_TRUE(fs::exists("KARVENT.JNL"));
}

// X to the name of its own working copy: the DEL that ends X would remove
// the export. Parked texts, kept versions, the journal and the lock file
// are the catalogue's own files.
TEST_F(Unstored, ExportRefusesItsOwnWorkingCopyAndTheCataloguesOwnFiles) {
  park(30, "typed\n");
  fs::create_directory("sub");
  fs::create_directories("data/VERSIONS/12");
  const std::pair<const char*, const char*> cases[] = {
      {"5", "   5 is the working copy of 5; try another name."},
      {"./5", "   ./5 is the working copy of 5; try another name."},
      {".", "   . is the working copy of 5; try another name."},
      {"data/UNSTORED/30", "   data/UNSTORED/30 is one of the catalogue's own files."},
      {"data/UNSTORED/new", "   data/UNSTORED/new is one of the catalogue's own files."},
      {"data/VERSIONS/12/x", "   data/VERSIONS/12/x is one of the catalogue's own files."},
      {"KARVENT.LCK", "   KARVENT.LCK is one of the catalogue's own files."},
      {"karvent.jnl", "   karvent.jnl is one of the catalogue's own files."},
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
  EXPECT_FALSE(fs::exists("KARVENT.JNL"));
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

// The failed store's record names the entry and the stored text it began
// from, so that E's question can say whether that text changed since.
TEST_F(Unstored, AFailedStoreRecordsWhatTheTextStartedFrom) {
  shell.status = [](const std::string& text) { return text == kStore12 ? 1 : 0; };
  shell.effect = [](const std::string& text) {
    if (text == kExtract12) write_file("12", "stored words\n");
    if (text == "editor  12") write_file("12", "typed\n");
  };
  type({"12", ""});
  edit_entry(program);
  const std::optional<ParkRecord> record = parse_record(read_file("data/UNSTORED/12.record"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->entry, 12);
  EXPECT_EQ(record->reason, ParkReason::kFailedStore);
  EXPECT_TRUE(record->started_from.known);
  EXPECT_EQ(record->started_from.sum, text_sum("stored words\n"));
}

// Where the text cannot be parked, the run ends with the error and says
// where the text is.
TEST_F(Unstored, AFolderThatCannotBeMadeIsFatalAndNamesTheText) {
  write_file("data/UNSTORED", "a file in the folder's place");
  write_file("12", "typed\n");
  try {
    park_file("data/", "12", {12, ParkReason::kFailedStore, time_now(), {}});
    FAIL() << "parked";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.number(), 76);
    ASSERT_EQ(error.utf8_advice().size(), 2u);
    EXPECT_EQ(error.utf8_advice()[1], "Your text is still in the file 12 of the working directory.");
  }
  EXPECT_EQ(read_file("12"), "typed\n");
}

}  // namespace
}  // namespace karvent
