// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/data_directory_switch.h"
#include "entries/copy_dialogue.h"
#include "entries/entry_commands.h"
#include "entries/shell_forms.h"
#include "support/catalogue_fixture.h"
#include "support/same_index.h"

namespace karvent {

// The kind that half of the parameterised cases run, by its command's name.
// Here in karvent, CopyKind's own namespace, where gtest looks for it.
static void PrintTo(CopyKind kind, std::ostream* out) { *out << (kind == CopyKind::kCopy ? "C" : "M"); }

namespace {

using Commands = std::vector<std::string>;

// Both entries are stored before either working copy is deleted, so no DEL can take away a file
// that a zip still needs.
const Commands kCopy12To40 = {"unzip -o -qq data/KARDATA 12", "COPY  12  40", "zip -q data/KARDATA 12",
                              "zip -q data/KARDATA 40",       "DEL  12",      "DEL  40"};
// The target is stored before the source is blanked.
const Commands kMove12To40 = {"unzip -o -qq data/KARDATA 12",
                              "COPY  12  40",
                              "zip -q data/KARDATA 40",
                              "COPY data/KILL.FIL  12",
                              "zip -q data/KARDATA 12",
                              "DEL  12",
                              "DEL  40"};

// The shell records each command line in shell.commands, and shell.effect, when set, is called
// once for each of them. Tests can so compare the whole sequence and look at the index while it
// runs.
class CopyMove : public CatalogueFixture {
 protected:
  // Entry 12 active with a description that ends in blanks, all others inactive.
  void put_garden_at_12() {
    put_all_inactive();
    put_record(12, 'Y', "Garden  plan");
  }
  // Lets one test body serve both commands, so that rules they share are checked for each.
  static void run(Program& program, CopyKind kind) {
    if (kind == CopyKind::kCopy) {
      copy_entry(program);
    } else {
      move_entry(program);
    }
  }
  // The complete record of an inactive entry, flag and description, as a move must leave it at the
  // source.
  std::string not_used() const { return record('N', std::string(kNotUsedDescription)); }
};

TEST_F(CopyMove, CopyGivesTheTargetTheSourcesRecordAndLeavesTheSource) {
  put_garden_at_12();
  type({"12", "40"});
  copy_entry(program);
  EXPECT_EQ(record_bytes(40), record('Y', "Garden  plan"));
  EXPECT_EQ(record_bytes(12), record('Y', "Garden  plan"));
  EXPECT_EQ(shell.commands, kCopy12To40);
  // 8 blanks, 15 characters of notice and 57 blanks make the full 80 columns, so anything left
  // over on the row would fail this.
  EXPECT_EQ(screen.row_text(2), std::string("        Working........") + std::string(57, ' '));
  EXPECT_EQ(screen.row_trimmed(1), "");
  EXPECT_EQ(screen.row_trimmed(22), "");  // the notice cleared the dialogue
}

TEST_F(CopyMove, MoveAlsoMakesTheSourceInactiveAndBlanksItsEntryFile) {
  put_garden_at_12();
  type({"12", "40"});
  move_entry(program);
  EXPECT_EQ(record_bytes(40), record('Y', "Garden  plan"));
  EXPECT_EQ(record_bytes(12), not_used());
  EXPECT_EQ(shell.commands, kMove12To40);
  EXPECT_EQ(screen.row_trimmed(2), "        Working........");
}

TEST_F(CopyMove, RecordsAreWrittenBeforeAnyShellCommandRuns) {
  put_garden_at_12();
  std::vector<std::string> seen;
  // Takes a snapshot of target and source at each command. The first one is taken at the extract,
  // before any later step could have written a record.
  shell.effect = [&](const std::string&) { seen.push_back(record_bytes(40) + record_bytes(12)); };
  type({"12", "40"});
  move_entry(program);
  // Also guards front() below, which needs at least one snapshot.
  ASSERT_EQ(seen.size(), kMove12To40.size());
  EXPECT_EQ(seen.front(), record('Y', "Garden  plan") + not_used());
}

// An empty directory adds no prefix, neither to the archive's name nor to KILL.FIL.
TEST_F(CopyMove, WithAnEmptyDataDirectoryTheKillFileIsNamedBare) {
  enter_data_directory(program, 3);  // data directory 3 is the empty line
  program.index.write_record(12, IndexRecord::of('Y', "Garden"));
  type({"12", "40"});
  move_entry(program);
  EXPECT_EQ(shell.commands, (Commands{"unzip -o -qq KARDATA 12", "COPY  12  40", "zip -q KARDATA 40",
                                      "COPY KILL.FIL  12", "zip -q KARDATA 12", "DEL  12", "DEL  40"}));
}

// The replies are read as numbers and written out anew, so 00300 names the file 300. Five
// characters are still taken; the six of 123456 end the dialogue in the cases further down.
TEST_F(CopyMove, LeadingZerosAreDroppedFromTheNumberTexts) {
  put_all_inactive();
  put_record(7, 'Y', "Seven");
  type({"0007", "00300"});
  copy_entry(program);
  EXPECT_EQ(shell.commands, (Commands{"unzip -o -qq data/KARDATA 7", "COPY  7  300", "zip -q data/KARDATA 7",
                                      "zip -q data/KARDATA 300", "DEL  7", "DEL  300"}));
  EXPECT_EQ(record_bytes(300), record('Y', "Seven"));
}

TEST_F(CopyMove, DialogueStandsOnRow22InColour14) {
  program.colour_mode = true;
  type({"12", "0"});
  copy_entry(program);
  EXPECT_EQ(screen.row_trimmed(22), "(0 to exit)  File FROM: ? 12  To: ? 0");
  // The prompt fills columns 13 to 24 and "? " the next two, so the source is typed from column
  // 27. " To: " has its fixed place at column 30, however long that reply was.
  EXPECT_EQ(screen.text_at(22, 13, 12), " File FROM: ");
  EXPECT_EQ(screen.text_at(22, 30, 5), " To: ");
  EXPECT_EQ(screen.cell(22, 1).foreground, 14);
  EXPECT_EQ(screen.cell(22, 30).foreground, 14);
}

TEST_F(CopyMove, ColourModeShowsTheNoticeInColour14) {
  program.colour_mode = true;
  put_garden_at_12();
  type({"12", "40"});
  move_entry(program);
  // Column 9 is the W of the notice, after its 8 blanks.
  EXPECT_EQ(screen.cell(2, 9).foreground, 14);
}

TEST_F(CopyMove, MonochromeSetsNoColour) {
  put_garden_at_12();
  // Meant for the second command: the move makes 40 active, and copying it to the busy 41 is then
  // refused, which brings up the message line.
  put_record(41, 'Y', "Busy");
  type({"12", "40"});
  move_entry(program);
  type({"40", "41", ""});  // refused: the message line sets no colour either
  copy_entry(program);
  EXPECT_EQ(screen.colour_changes(), 0);
}

// Brackets keep an empty reply visible in a failed test's name: 12 followed by Enter prints as
// [12][].
std::string joined(const std::vector<std::string>& replies) {
  std::string text;
  for (const std::string& reply : replies) text += "[" + reply + "]";
  return text;
}

// Replies that end the dialogue at once: nothing written, nothing run, no message.
struct EndingCase {
  std::vector<std::string> replies;
  friend std::ostream& operator<<(std::ostream& out, const EndingCase& c) { return out << joined(c.replies); }
};

// Combine pairs both kinds with each ending, so a case added to the list runs as a copy and as a
// move.
class CopyDialogueEnds : public CopyMove, public ::testing::WithParamInterface<std::tuple<CopyKind, EndingCase>> {};

TEST_P(CopyDialogueEnds, WithNothingChanged) {
  const auto& [kind, ending] = GetParam();
  put_garden_at_12();
  const std::string before = index_bytes();
  type(ending.replies);
  type({"12", "40"});  // would be taken if the dialogue went on
  run(program, kind);
  // Exactly the two spare replies must be left. Fewer would mean the dialogue asked again, more
  // that it stopped before reading its own ending.
  EXPECT_EQ(screen.replies_left(), 2u);
  EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
  EXPECT_TRUE(shell.commands.empty());
  EXPECT_EQ(screen.row_trimmed(21), "");
}

// A source of "0" ends before the target is asked for, while "00" gets as far as the target
// question and ends there or when the numbers are judged. In 1000 with 00 the zero wins over the
// source being out of range, which alone would start again.
INSTANTIATE_TEST_SUITE_P(
    Replies, CopyDialogueEnds,
    ::testing::Combine(::testing::Values(CopyKind::kCopy, CopyKind::kMove),
                       ::testing::Values(EndingCase{{"0"}}, EndingCase{{""}}, EndingCase{{"ab"}}, EndingCase{{"12a"}},
                                         EndingCase{{"123456"}}, EndingCase{{"00", "40"}},       // zeros pass the check
                                         EndingCase{{"00", "x"}},                                //
                                         EndingCase{{"12", "0"}},                                //
                                         EndingCase{{"12", ""}},                                 //
                                         EndingCase{{"12", "000"}}, EndingCase{{"1000", "00"}},  // 0 before the range
                                         EndingCase{{"12", "1000", "0"}})));

// Replies that make the dialogue ask again; the numbers finally taken show
// whether it went back to the source or only to the target.
struct AgainCase {
  std::vector<std::string> replies;
  int source;
  int target;
  friend std::ostream& operator<<(std::ostream& out, const AgainCase& c) { return out << joined(c.replies); }
};

// Here the replies must be used up and the numbers must arrive in the commands, the opposite of
// the endings above.
class CopyDialogueAsksAgain : public CopyMove, public ::testing::WithParamInterface<std::tuple<CopyKind, AgainCase>> {};

TEST_P(CopyDialogueAsksAgain, AndCopiesTheNumbersFinallyTaken) {
  const auto& [kind, again] = GetParam();
  put_all_inactive();
  // Only the source finally taken is active, so a dialogue that settled on another one would be
  // refused.
  put_record(again.source, 'Y', "Garden");
  type(again.replies);
  run(program, kind);
  EXPECT_EQ(screen.replies_left(), 0u);
  ASSERT_GE(shell.commands.size(), 2u);
  // Command 0 is the extract; command 1 is the COPY, which names both numbers.
  EXPECT_EQ(shell.commands[1], copy_form(again.source, again.target));
  EXPECT_EQ(record_bytes(again.target), record('Y', "Garden"));
}

// With 5, 1000, 40 the source 5 is kept and only the target is asked for again. With 12, 012, 40,
// 12 the second reply equals the first as a number, so both are asked for anew and 40 goes to 12.
INSTANTIATE_TEST_SUITE_P(
    Replies, CopyDialogueAsksAgain,
    ::testing::Combine(::testing::Values(CopyKind::kCopy, CopyKind::kMove),
                       ::testing::Values(AgainCase{{"1000", "40", "12", "40"}, 12, 40},    // from the start
                                         AgainCase{{"1000", "1000", "12", "40"}, 12, 40},  //
                                         AgainCase{{"99999", "5", "12", "40"}, 12, 40},    //
                                         AgainCase{{"5", "1000", "40"}, 5, 40},            // only the target
                                         AgainCase{{"5", "1000", "99999", "40"}, 5, 40},   //
                                         AgainCase{{"12", "12", "40", "12"}, 40, 12},      // equal: from the start
                                         AgainCase{{"12", "012", "40", "12"}, 40, 12})));

// A source past 999 starts the dialogue again only after the target was given, so 40 is still on
// the row when the 0 ends it. Replies start in column 27, which puts the last digit of 1000 in
// column 30, where " To: " begins.
TEST_F(CopyMove, RestartPrintsOverRow22WithoutClearingIt) {
  type({"1000", "40", "0"});
  copy_entry(program);
  // " To: " covered the last digit of 1000; the 0 typed next covered only the first.
  EXPECT_EQ(screen.row_trimmed(22), "(0 to exit)  File FROM: ? 000 To: ? 40");
}

TEST_F(CopyMove, InactiveSourceIsRefusedOnTheMessageLine) {
  for (const CopyKind kind : {CopyKind::kCopy, CopyKind::kMove}) {
    put_all_inactive();
    const std::string before = index_bytes();
    // The empty reply answers the message's ENTER.
    type({"12", "40", ""});
    run(program, kind);
    EXPECT_EQ(screen.row_trimmed(21), "      File 1 must be active... Try again ENTER?");
    EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
    EXPECT_TRUE(shell.commands.empty());
  }
}

TEST_F(CopyMove, ActiveTargetIsRefusedOnTheMessageLine) {
  for (const CopyKind kind : {CopyKind::kCopy, CopyKind::kMove}) {
    // Resets the whole index on each pass, so the move starts from the same records as the copy.
    put_garden_at_12();
    put_record(40, 'Y', "Taken");
    const std::string before = index_bytes();
    type({"12", "40", ""});
    run(program, kind);
    EXPECT_EQ(screen.row_trimmed(21), "      File 2 must be inactive... Try again ENTER?");
    EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
    EXPECT_TRUE(shell.commands.empty());
  }
}

TEST_F(CopyMove, MessageLineIsInColour4) {
  program.colour_mode = true;
  put_all_inactive();
  type({"12", "40", ""});
  copy_entry(program);
  // Column 7 is the F of "File 1", after the message's 6 blanks.
  EXPECT_EQ(screen.cell(21, 7).foreground, 4);
}

TEST_F(CopyMove, UnwrittenRecordsCountAsActiveSourceAndInactiveTarget) {
  // The index file is empty: both records read as 31 zero bytes.
  type({"12", "40"});
  copy_entry(program);
  // The flag is set to Y, not copied: the source's own first byte is zero. The 30 description
  // bytes come over as they are.
  EXPECT_EQ(record_bytes(40), "Y" + std::string(30, '\0'));
  EXPECT_EQ(record_bytes(12), std::string(31, '\0'));
  EXPECT_EQ(shell.commands, kCopy12To40);
}

// Unlike a copy, which leaves the source's zeros alone, a move writes the full inactive record
// there.
TEST_F(CopyMove, MoveFromAnUnwrittenRecordLeavesItInactive) {
  type({"12", "40"});
  move_entry(program);
  EXPECT_EQ(record_bytes(40), "Y" + std::string(30, '\0'));
  EXPECT_EQ(record_bytes(12), not_used());
}

TEST_F(CopyMove, OverLongCommandEndsBeforeAnythingIsWrittenOrRun) {
  // The store is the third command of both sequences. That nothing runs shows that the lines are
  // all checked before the extract starts and before a record changes.
  program.config_lines[3] = std::string(110, 'z');  // the store command
  for (const CopyKind kind : {CopyKind::kCopy, CopyKind::kMove}) {
    put_garden_at_12();
    const std::string before = index_bytes();
    type({"12", "40", ""});
    run(program, kind);
    EXPECT_EQ(screen.row_trimmed(21), std::string(kCommandTooLong) + " ENTER?");
    EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
    EXPECT_TRUE(shell.commands.empty());
    EXPECT_EQ(screen.replies_left(), 0u);
  }
}

// Zero in either number is tested first, then the source's range, then the target's, then
// equality. So 1000 with 0 ends, 1000 with 1000 starts again, and 5 with 1000 asks only for the
// target. 999 is the last number in range: it is accepted as a target for 1, and 999 with 999
// fails only for being equal.
TEST(CopyVerdicts, AreTestedInOrder) {
  EXPECT_EQ(judge_source_and_target(0, 0), CopyVerdict::kEnd);
  EXPECT_EQ(judge_source_and_target(1000, 0), CopyVerdict::kEnd);
  EXPECT_EQ(judge_source_and_target(1000, 1000), CopyVerdict::kStartAgain);
  EXPECT_EQ(judge_source_and_target(5, 1000), CopyVerdict::kTargetAgain);
  EXPECT_EQ(judge_source_and_target(999, 999), CopyVerdict::kStartAgain);
  EXPECT_EQ(judge_source_and_target(1, 999), CopyVerdict::kAccepted);
}

}  // namespace
}  // namespace karvent
