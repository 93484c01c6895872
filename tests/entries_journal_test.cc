// SPDX-License-Identifier: MIT
// The journal of a command and its replay at the next start, where the
// kill-at-every-step test does not reach: the plan as written and read
// back, a torn last line, a journal that cannot be read, another
// archiver's archive judged by what its extract makes in a private folder,
// a store that cannot be judged, a zip store cut between removing the
// archive and renaming its new one in, a data directory that cannot be
// reached (the journal waits, its entries are refused, DIR puts it right),
// and a conversion left unfinished.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/data_directory_switch.h"
#include "app/interrupted_commands.h"
#include "app/program_run.h"
#include "base/crc32.h"
#include "entries/entry_commands.h"
#include "entries/journal.h"
#include "entries/journal_replay.h"
#include "entries/parked_texts.h"
#include "support/catalogue_fixture.h"
#include "support/fatal_error_number.h"
#include "support/zip_writer.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

IndexRecord as_record(std::string bytes) {
  bytes.resize(IndexRecord::kSize, '\0');
  return *IndexRecord::from_bytes(bytes);
}

JournalPlan sample_plan() {
  JournalPlan plan;
  plan.data_directory = "my notes/\n";  // a line may hold a line feed
  plan.archive_path = "my notes/\nKARDATA";
  plan.extract_command = "unzip -o -qq \\x";
  plan.command = "M 12 30";
  plan.index_size = 30969;
  plan.records = {{30, as_record(std::string(31, '\0')), as_record("YGarden")},
                  {12, as_record("YGarden"), as_record("N...... Not used")}};
  plan.copies = {{12, CopyOrigin::kCopied}, {30, CopyOrigin::kEdited}, {5, CopyOrigin::kImported}};
  plan.steps = {{StepKind::kExtract, 12, "unzip -o -qq \"my notes/KARDATA\" 12"},
                {StepKind::kCopy, 30, "COPY  12  30"}};
  plan.parked_source = "data/UNSTORED/12.1";
  return plan;
}

TEST(Journal, ThePlanReadsBackAsWrittenAndATornLastLineIsLeftOut) {
  const JournalPlan plan = sample_plan();
  const std::string text = plan_text(plan) + "begun 0\nmade 12 0000abcd 7\nended 0 0\nbegun 1\nended 1";
  const std::optional<JournalContents> read = parse_journal(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->plan.data_directory, plan.data_directory);
  EXPECT_EQ(read->plan.archive_path, plan.archive_path);
  EXPECT_EQ(read->plan.extract_command, plan.extract_command);
  EXPECT_EQ(read->plan.command, plan.command);
  EXPECT_EQ(read->plan.index_size, plan.index_size);
  ASSERT_EQ(read->plan.records.size(), 2u);
  EXPECT_EQ(read->plan.records[0].before, plan.records[0].before);
  EXPECT_EQ(read->plan.records[1].after, plan.records[1].after);
  ASSERT_EQ(read->plan.copies.size(), 3u);
  EXPECT_EQ(read->plan.copies[1].origin, CopyOrigin::kEdited);
  ASSERT_EQ(read->plan.steps.size(), 2u);
  EXPECT_EQ(read->plan.steps[0].text, plan.steps[0].text);
  EXPECT_EQ(read->plan.steps[1].kind, StepKind::kCopy);
  EXPECT_EQ(read->plan.parked_source, plan.parked_source);
  EXPECT_EQ(read->progress.begun, (std::set<int>{0, 1}));
  EXPECT_EQ(read->progress.ended, (std::map<int, int>{{0, 0}}));
  EXPECT_EQ(read->progress.made.at(12), (TextSum{0xabcd, 7}));
}

TEST(Journal, APlanCutShortOrForeignIsNone) {
  const std::string text = plan_text(sample_plan());
  for (const std::string& bad : {text.substr(0, text.size() - 9), std::string("karvent journal\nplanned\n"),
                                 "not a journal\n" + text.substr(text.find('\n') + 1), std::string()}) {
    EXPECT_FALSE(parse_journal(bad)) << bad;
  }
}

// Entry 12 ("Garden plan") is active; the journal left is a kill's.
class Replay : public CatalogueFixture {
 protected:
  Replay() {
    put_all_inactive();
    put_record(12, 'Y', "Garden plan");
  }
  // The journal of `command` as it stood when the kill came.
  void leave_journal(const JournalPlan& plan, const std::string& progress, const std::string& name = "KARVENT.JNL") {
    write_file(name, plan_text(plan) + progress);
  }
  JournalPlan kill_plan() const {
    JournalPlan plan;
    plan.data_directory = "data/";
    plan.archive_path = "data/KARDATA";
    plan.extract_command = "fake-extract";
    plan.command = "K 12";
    plan.index_size = static_cast<off_t>(999 * kRecordSize);
    plan.records = {{12, as_record(record('Y', "Garden plan")), as_record(record('N', "...... Not used"))}};
    plan.copies = {{12, CopyOrigin::kCopied}};
    plan.steps = {{StepKind::kBlank, 12, "COPY data/KILL.FIL  12"},
                  {StepKind::kStore, 12, "fake-store data/KARDATA 12"},
                  {StepKind::kDelete, 12, "DEL  12"}};
    return plan;
  }
  std::vector<std::string> put_right_now() {
    put_right_interrupted_commands(program);
    enter_data_directory(program, 1);
    return program.messages_after_main_screen;
  }
};

// Another archiver's archive: what its extract makes in a private folder
// says whether the store went in, whatever the extract's status.
TEST_F(Replay, AnotherArchiversStoreIsJudgedByWhatItsExtractMakes) {
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored" : "not stored");
    put_record(12, 'N', "...... Not used");  // as K wrote it
    write_file("data/KARDATA.7z", "7z archive");
    write_file("12", "...\r\n");  // K's blanked working copy
    leave_journal(kill_plan(), "begun 0\nmade 12 " + to_text(text_sum("...\r\n")) + "\nended 0 0\nbegun 1\n");
    shell.commands.clear();
    shell.effect_in = [stored](const std::string& directory, const std::string&) {
      write_file(directory + "/12", stored ? "...\r\n" : "the old text\n");
      return 7;  // a status the judgement does not look at
    };
    const std::vector<std::string> messages = put_right_now();
    ASSERT_EQ(shell.commands.size(), 1u);
    EXPECT_EQ(shell.commands.front(), "fake-extract ../data/KARDATA 12");
    EXPECT_TRUE(shell.directories.front().starts_with("./.karvent-look-")) << shell.directories.front();
    EXPECT_FALSE(fs::exists(shell.directories.front())) << "the private folder was left";
    EXPECT_EQ(record_bytes(12), stored ? record('N', "...... Not used") : record('Y', "Garden plan"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(),
              stored ? "   K 12 was interrupted: 12 is not used." : "   K 12 was interrupted: 12 keeps its text.");
    EXPECT_FALSE(fs::exists("12"));
    EXPECT_FALSE(fs::exists("KARVENT.JNL"));
    program.messages_after_main_screen.clear();
  }
}

// Where nothing can tell (the extract form too long to run), the journal's
// steps decide: no store had ended, so the records go back; after one had,
// the steps left are run from the journal's texts and the records stay.
TEST_F(Replay, AStoreThatCannotBeJudgedIsDecidedByTheSteps) {
  JournalPlan plan = kill_plan();
  plan.extract_command = std::string(120, 'x');
  write_file("data/KARDATA.7z", "7z archive");
  put_record(12, 'N', "...... Not used");
  write_file("12", "...\r\n");
  leave_journal(plan, "begun 0\nended 0 0\nbegun 1\n");
  put_right_now();
  EXPECT_TRUE(shell.commands.empty());
  EXPECT_EQ(record_bytes(12), record('Y', "Garden plan"));

  // C 12 to 30: the source's store ended, the target's was cut.
  JournalPlan copy;
  copy.data_directory = "data/";
  copy.archive_path = "data/KARDATA";
  copy.extract_command = std::string(120, 'x');
  copy.command = "C 12 30";
  copy.index_size = static_cast<off_t>(999 * kRecordSize);
  copy.records = {{30, as_record(record('N', "...... Not used")), as_record(record('Y', "Garden plan"))}};
  copy.copies = {{12, CopyOrigin::kCopied}, {30, CopyOrigin::kCopied}};
  copy.steps = {{StepKind::kExtract, 12, "x 12"},   {StepKind::kCopy, 30, "COPY  12  30"},
                {StepKind::kStore, 12, "store 12"}, {StepKind::kStore, 30, "store 30"},
                {StepKind::kDelete, 12, "DEL  12"}, {StepKind::kDelete, 30, "DEL  30"}};
  put_record(30, 'Y', "Garden plan");
  write_file("12", "text\n");
  write_file("30", "text\n");
  // COPY kept its source's time, and the kill came before the copy was dated.
  fs::last_write_time("30", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  std::optional<fs::file_time_type> stored_at;
  shell.effect = [&stored_at](const std::string& text) {
    if (text == "store 30") stored_at = fs::last_write_time("30");
  };
  leave_journal(copy, "begun 0\nended 0 0\nbegun 1\nended 1 0\nbegun 2\nended 2 0\nbegun 3\n");
  shell.commands.clear();
  program.messages_after_main_screen.clear();
  const std::vector<std::string> messages = put_right_now();
  EXPECT_EQ(shell.commands, (std::vector<std::string>{"store 30", "DEL  12", "DEL  30"}));
  ASSERT_TRUE(stored_at);
  EXPECT_GT(*stored_at, fs::file_time_type::clock::now() - std::chrono::hours(1)) << "an old-dated copy was stored";
  EXPECT_EQ(record_bytes(30), record('Y', "Garden plan"));
  EXPECT_EQ(messages, (std::vector<std::string>{"   C 12 to 30 was interrupted: 30 holds the copy."}));
}

// zip removes the old archive and then renames its new one in; killed
// between the two, the new one is renamed into place once it reads whole.
TEST_F(Replay, AZipStoreCutBeforeItsRenameIsFinished) {
  write_zip("data/ziAb12Cd", {{"12", "...\r\n"}});
  put_record(12, 'N', "...... Not used");
  write_file("12", "...\r\n");
  JournalPlan plan = kill_plan();
  plan.extract_command = "unzip -o -qq";
  leave_journal(plan, "begun 0\nended 0 0\nbegun 1\n");
  const std::vector<std::string> messages = put_right_now();
  EXPECT_TRUE(fs::exists("data/KARDATA.zip"));
  EXPECT_FALSE(fs::exists("data/ziAb12Cd"));
  EXPECT_EQ(record_bytes(12), record('N', "...... Not used"));
  EXPECT_EQ(messages, (std::vector<std::string>{"   K 12 was interrupted: 12 is not used."}));
}

TEST_F(Replay, AZipStoreCutWithADamagedNewArchiveStopsAndNamesBoth) {
  write_file("data/ziAb12Cd", "PK\x03\x04 half of an archive");
  put_record(12, 'N', "...... Not used");
  JournalPlan plan = kill_plan();
  leave_journal(plan, "begun 0\nended 0 0\nbegun 1\n");
  try {
    put_right_interrupted_commands(program);
    FAIL() << "went on without its archive";
  } catch (const FatalError& failure) {
    EXPECT_EQ(failure.number(), 75);
    const std::string line = failure.utf8_advice().at(0);
    EXPECT_NE(line.find("data/KARDATA.zip is missing"), std::string::npos) << line;
    EXPECT_NE(line.find("data/ziAb12Cd is not whole"), std::string::npos) << line;
  }
  EXPECT_TRUE(fs::exists("KARVENT.JNL"));
  EXPECT_TRUE(fs::exists("data/ziAb12Cd"));
}

// A data directory that is not there (a disk not mounted): the journal
// waits under a name of its own, every command on an entry or working copy
// it names is refused, and DIR to the directory, once there, puts it right.
TEST_F(Replay, AJournalWaitsForItsDataDirectoryAndDirPutsItRight) {
  JournalPlan plan = kill_plan();
  plan.data_directory = "two/";
  plan.archive_path = "two/KARDATA";
  leave_journal(plan, "begun 0\nended 0 0\n");
  const std::vector<std::string> messages = put_right_now();
  EXPECT_EQ(messages, (std::vector<std::string>{"   KARVENT-P1.JNL waits for two/; see the README."}));
  EXPECT_TRUE(fs::exists("KARVENT-P1.JNL"));
  EXPECT_FALSE(fs::exists("KARVENT.JNL"));
  EXPECT_EQ(program.pending_journals, (std::vector<std::string>{"KARVENT-P1.JNL"}));

  // Its working copy 12 is refused in any catalogue; its entry only in its own.
  screen.type("12");
  screen.type("");
  view_entry(program);
  EXPECT_EQ(screen.row_trimmed(21), "   KARVENT-P1.JNL names 12 and waits for two/. ENTER?");
  EXPECT_TRUE(shell.commands.empty());

  fs::create_directory("two");
  write_file("two/KARVENT.KEY",
             record('Y', "Two's own") + std::string(11 * kRecordSize, '\0') + record('N', "...... Not used"));
  write_file("12", "...\r\n");
  screen.type("2");
  screen.type("");
  switch_data_directory(program);
  EXPECT_EQ(screen.row_trimmed(21), "   K 12 was interrupted: 12 keeps its text. ENTER?");
  EXPECT_FALSE(fs::exists("KARVENT-P1.JNL"));
  EXPECT_TRUE(program.pending_journals.empty());
  EXPECT_FALSE(fs::exists("12"));
}

TEST_F(Replay, AJournalThatCannotBeReadStopsTheStartNamingIt) {
  write_file("KARVENT.JNL", "karvent journal\nsomething else\n");
  try {
    put_right_interrupted_commands(program);
    FAIL() << "started";
  } catch (const FatalError& failure) {
    EXPECT_EQ(failure.utf8_advice().at(0), "The journal KARVENT.JNL of an interrupted command cannot be read.");
  }
}

TEST(UnfinishedConversion, KeepsTheCatalogueFromStartingAndSaysToRunItAgain) {
  TempDir dir;
  dir.enter();
  fs::create_directory("data");
  write_file("KARVENT.CFG", "e\r\nv\r\nx\r\ns\r\n\r\n\r\ndata/\r\n\r\n\r\n\r\n\r\n");
  write_file("from-dos-backup.unfinished", "karvent --from-dos: unfinished\n");
  ScreenModel screen;
  RecordingShellRunner shell;
  Program program{screen, shell};
  try {
    run_program(program);
    FAIL() << "started";
  } catch (const FatalError& failure) {
    EXPECT_EQ(failure.number(), 70);
    EXPECT_EQ(failure.utf8_advice().at(0),
              "A karvent --from-dos here is unfinished: its journal is from-dos-backup.unfinished.");
    EXPECT_EQ(failure.utf8_advice().at(1), "Run  karvent --from-dos  again to finish it, then start the catalogue.");
  }
  EXPECT_FALSE(fs::exists("data/KARVENT.KEY"));
}

}  // namespace
}  // namespace karvent
