// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data_directory_switch.h"
#include "entries/entry_commands.h"
#include "entries/shell_forms.h"
#include "support/catalogue_fixture.h"
#include "support/printed_text.h"
#include "support/same_index.h"

namespace karvent {
namespace {

using Commands = std::vector<std::string>;

// The exact lines expected for entry 12 with data/ as the data directory: the blank text becomes
// working copy 12, is stored in the archive under that name, and the working copy is deleted.
// Tests compare order and spacing too, so the double blank before 12 counts.
const Commands kKill12 = {"COPY data/KILL.FIL  12", "zip -q data/KARDATA 12", "DEL  12"};

// Each test queues its replies with screen.type before calling kill_entry, then reads the outcome
// from the screen, the index bytes and the list of shell commands.
class Kill : public CatalogueFixture {
 protected:
  // The order matters: put_all_inactive covers entry 12 as well, so calling it second would leave
  // nothing to kill.
  void put_garden_at_12() {
    put_all_inactive();
    put_record(12, 'Y', "Garden");
  }
  std::string not_used() const { return record('N', std::string(kNotUsedDescription)); }
};

TEST_F(Kill, ConfirmedKillMakesTheEntryInactiveAndBlanksItsEntryFile) {
  put_garden_at_12();
  std::string record_when_run;
  // Runs as the commands do; the emptiness check keeps only the first snapshot, so a record
  // written later, between two commands, would fail the comparison below.
  shell.effect = [&](const std::string&) {
    if (record_when_run.empty()) record_when_run = record_bytes(12);
  };
  screen.type("12");
  screen.type("Y");
  kill_entry(program);
  EXPECT_EQ(record_bytes(12), not_used());
  EXPECT_EQ(record_when_run, not_used());  // written before the first command
  EXPECT_EQ(shell.commands, kKill12);
  EXPECT_EQ(screen.row_trimmed(2), "        Working........");
  EXPECT_EQ(screen.row_trimmed(22), "");
}

TEST_F(Kill, WithAnEmptyDataDirectoryTheKillFileIsNamedBare) {
  enter_data_directory(program, 3);  // data directory 3 is the empty line
  // Written through program.index after the switch, so that the record belongs to the directory
  // the kill will work in.
  program.index.write_record(12, IndexRecord::of('Y', "Garden"));
  screen.type("12");
  screen.type("y");
  kill_entry(program);
  EXPECT_EQ(shell.commands, (Commands{"COPY KILL.FIL  12", "zip -q KARDATA 12", "DEL  12"}));
}

TEST_F(Kill, NumberPromptStandsOnRow22) {
  program.colour_mode = true;
  // 0 ends the command at this prompt, which leaves row 22 as it was for the checks.
  screen.type("0");
  kill_entry(program);
  // The "? " covers the label's two trailing blanks.
  EXPECT_EQ(screen.row_trimmed(22), " File # to kill:? 0");
  EXPECT_EQ(screen.cell(22, 2).foreground, 14);
}

TEST_F(Kill, ConfirmationLineReplacesTheNumberPrompt) {
  program.colour_mode = true;
  put_garden_at_12();
  // Leading zeros are accepted: 0012 is entry 12.
  screen.type("0012");
  screen.type("N");
  kill_entry(program);
  // The label takes 20 columns and the description is padded to 30 (Garden is 6, plus 24 blanks),
  // so the question starts at column 51. Comparing all 80 columns also catches remains of the
  // number prompt.
  const std::string line = "About to KILL file: Garden" + std::string(24, ' ') + "Are you sure Y/N ? N";
  EXPECT_EQ(screen.row_text(22), line + std::string(80 - line.size(), ' '));
  EXPECT_EQ(screen.text_at(22, 51, 17), "Are you sure Y/N ");
  EXPECT_EQ(screen.cell(22, 51).foreground, 14);
}

struct ConfirmationCase {
  const char* reply;
  bool kills;
};

// GoogleTest finds this by argument-dependent lookup to describe the parameter in its output, so
// it must stay in the namespace of the struct.
void PrintTo(const ConfirmationCase& c, std::ostream* out) {
  *out << "the reply " << quoted_text(c.reply) << (c.kills ? " kills" : " does not kill");
}

class KillConfirmation : public Kill, public ::testing::WithParamInterface<ConfirmationCase> {};

TEST_P(KillConfirmation, OnlyYOrSmallYKills) {
  put_garden_at_12();
  const std::string before = index_bytes();
  screen.type("12");
  screen.type(GetParam().reply);
  kill_entry(program);
  if (GetParam().kills) {
    EXPECT_EQ(record_bytes(12), not_used());
    EXPECT_EQ(shell.commands, kKill12);
  } else {
    // Compares the whole index, so a change to another entry would fail as well.
    EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
    EXPECT_TRUE(shell.commands.empty());
  }
  EXPECT_EQ(screen.replies_left(), 0u);  // not asked again
}

// Blanks around the letter are ignored, but what remains must be exactly one letter: "  y  "
// kills, "YES" and "Y Y" do not.
INSTANTIATE_TEST_SUITE_P(Replies, KillConfirmation,
                         ::testing::Values(ConfirmationCase{"Y", true}, ConfirmationCase{"y", true},
                                           ConfirmationCase{"  y  ", true}, ConfirmationCase{"", false},
                                           ConfirmationCase{"N", false}, ConfirmationCase{"YES", false},
                                           ConfirmationCase{"yes", false}, ConfirmationCase{"1", false},
                                           ConfirmationCase{"Y Y", false}));

struct NumberCase {
  const char* reply;
  bool asks_again;
};

void PrintTo(const NumberCase& c, std::ostream* out) {
  *out << "the number " << quoted_text(c.reply) << (c.asks_again ? " asks again" : " ends the command");
}

class KillNumber : public Kill, public ::testing::WithParamInterface<NumberCase> {};

// A refused reply ends the command; 0 and numbers beyond 999 ask again.
TEST_P(KillNumber, EndsOrAsksAgain) {
  put_garden_at_12();
  const std::string before = index_bytes();
  screen.type(GetParam().reply);
  // These two replies show which way the command went: if it asks again they kill entry 12 and
  // none is left, if it ends both stay unread.
  screen.type("12");
  screen.type("Y");
  kill_entry(program);
  if (GetParam().asks_again) {
    EXPECT_EQ(shell.commands, kKill12);
    EXPECT_EQ(screen.replies_left(), 0u);
  } else {
    EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
    EXPECT_TRUE(shell.commands.empty());
    EXPECT_EQ(screen.replies_left(), 2u);
  }
}

// A lone "0" ends the command while "00" asks again, and five digits ask again while six end it.
INSTANTIATE_TEST_SUITE_P(Replies, KillNumber,
                         ::testing::Values(NumberCase{"0", false}, NumberCase{"", false}, NumberCase{"x", false},
                                           NumberCase{"12a", false}, NumberCase{"123456", false},
                                           NumberCase{"00", true}, NumberCase{"1000", true},
                                           NumberCase{"99999", true}));

TEST_F(Kill, InactiveEntryIsRefusedOnTheMessageLine) {
  program.colour_mode = true;
  put_all_inactive();
  const std::string before = index_bytes();
  screen.type("12");
  // Answers the ENTER? at the end of the message.
  screen.type("");
  kill_entry(program);
  EXPECT_EQ(screen.row_trimmed(21), "         The file is already inactive......try again  ENTER?");
  EXPECT_EQ(screen.cell(21, 10).foreground, 4);
  EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
  EXPECT_TRUE(shell.commands.empty());
}

TEST_F(Kill, UnwrittenRecordShowsItsZeroBytesAndCanBeKilled) {
  // The index file is empty: record 12 reads as 31 zero bytes.
  screen.type("12");
  screen.type("n");
  kill_entry(program);
  EXPECT_EQ(screen.text_at(22, 1, 20), "About to KILL file: ");
  // A record is one flag byte and 30 bytes of description, so all 30 columns show zero bytes. The
  // zero flag does not count as inactive, or the question would not appear.
  EXPECT_EQ(screen.text_at(22, 21, 30), std::string(30, '\0'));
  EXPECT_EQ(screen.text_at(22, 51, 17), "Are you sure Y/N ");
  // Declining must leave the index file empty, with no record filled in by the read.
  EXPECT_PRED_FORMAT2(SameIndex, std::string(), index_bytes());

  screen.type("12");
  screen.type("Y");
  kill_entry(program);
  EXPECT_EQ(record_bytes(12), not_used());
  EXPECT_EQ(shell.commands, kKill12);
}

TEST_F(Kill, OverLongCommandEndsBeforeTheConfirmation) {
  put_garden_at_12();
  program.config_lines[3] = std::string(110, 'z');  // the store command
  const std::string before = index_bytes();
  screen.type("12");
  screen.type("");
  screen.type("Y");  // would confirm if it were asked
  kill_entry(program);
  EXPECT_EQ(screen.row_trimmed(21), std::string(kCommandTooLong) + " ENTER?");
  // The empty reply went to the message's ENTER?, so the one left is the Y, which proves that the
  // confirmation was never asked.
  EXPECT_EQ(screen.replies_left(), 1u);
  EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
  EXPECT_TRUE(shell.commands.empty());
}

TEST_F(Kill, MonochromeSetsNoColour) {
  put_garden_at_12();
  screen.type("12");
  screen.type("Y");
  kill_entry(program);
  // The first kill left entry 12 inactive, so this run takes the refusal path, and the single
  // count below covers the prompts, the confirmation and the message.
  screen.type("12");
  screen.type("");
  kill_entry(program);  // now inactive: the message line
  EXPECT_EQ(screen.colour_changes(), 0);
}

}  // namespace
}  // namespace karvent
