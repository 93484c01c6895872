// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>

#include "base/fatal_error.h"
#include "entries/initialise_index.h"
#include "support/catalogue_fixture.h"
#include "support/fatal_error_number.h"
#include "support/printed_text.h"
#include "support/same_index.h"

namespace karvent {
namespace {

// Runs initialise_index on a catalogue fixture with replies queued beforehand, then compares the
// index bytes, the kill file and the screen. Only a y or Y to both questions rewrites the 999
// records. The kill file and the first shown number are reset whether the answer is yes or no.
class Set : public CatalogueFixture {
 protected:
  // Each record is the status N, 15 characters of text and 15 spaces of padding, 31 bytes in all,
  // so the whole index is 30969.
  std::string initialised_index() const {
    std::string bytes;
    for (int n = 1; n <= 999; ++n) bytes += record('N', "...... Not used");
    return bytes;
  }
  std::string kill_file() const { return read_file(dir.path() / "data" / "KILL.FIL"); }
};

TEST_F(Set, TwoYesRepliesMarkEveryEntryInactive) {
  // Starts away from 1, so that the reset checked below can be seen.
  program.first_shown_number = 500;
  screen.type("y");
  screen.type("Y");
  initialise_index(program);
  EXPECT_PRED_FORMAT2(SameIndex, initialised_index(), index_bytes());
  EXPECT_EQ(index_bytes().size(), 999u * 31u);
  EXPECT_EQ(record_bytes(999), "N...... Not used" + std::string(15, ' '));
  EXPECT_EQ(kill_file(), "...\r\n");
  EXPECT_EQ(program.first_shown_number, 1);
  EXPECT_EQ(screen.row_trimmed(1), " *** KARVENT  V2.5  *****");
  EXPECT_EQ(screen.row_trimmed(5), "        INITIALIZE the Karvent index file.  This has to be");
  EXPECT_EQ(screen.row_trimmed(6), "  done ONLY once!!!!!   If you have already initialized the file");
  EXPECT_EQ(screen.row_trimmed(7), "  then answer 'N' to the prompt.");
  EXPECT_EQ(screen.row_trimmed(10), "     DO you want to initialize the index file Y/N ? y");
  EXPECT_EQ(screen.row_trimmed(11), "                              Are you SURE    Y/N ? Y");
  // Compared untrimmed: 9 + 15 + 56 characters fill the 80 columns of the row.
  EXPECT_EQ(screen.row_text(22), "         " "  Count =  999 " + std::string(56, ' '));
}

// The records are overwritten in place and the file is not cut to 999 * 31 bytes, so what follows
// record 999 survives.
TEST_F(Set, ALongerIndexKeepsItsTail) {
  write_file(index_path(), std::string(999 * 31, 'x') + "tail");
  screen.type("y");
  screen.type("y");
  initialise_index(program);
  EXPECT_PRED_FORMAT2(SameIndex, initialised_index() + "tail", index_bytes());
}

struct RefusedCase {
  std::vector<std::string> replies;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its replies.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << "the replies " << quoted_texts(c.replies); }

class SetRefused : public Set, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SetRefused, WritesTheKillFileButNoRecord) {
  // Longer than the 5 bytes that replace it, so a write that did not truncate would leave a
  // remainder behind.
  write_file(dir.path() / "data" / "KILL.FIL", "something much longer than five bytes");
  put_record(3, 'Y', "Keep me");
  program.first_shown_number = 200;
  for (const auto& reply : GetParam().replies) screen.type(reply);
  initialise_index(program);
  // Record 3 was written alone, so records 1 and 2 are the 62 zero bytes before it.
  EXPECT_PRED_FORMAT2(SameIndex, std::string(62, '\0') + record('Y', "Keep me"), index_bytes());
  EXPECT_EQ(kill_file(), "...\r\n");
  EXPECT_EQ(program.first_shown_number, 1);
  EXPECT_EQ(screen.replies_left(), 0u);  // the second question only after a yes
}

// A yes is exactly one letter: "yes" is refused at either question, as is an empty reply.
INSTANTIATE_TEST_SUITE_P(Replies, SetRefused,
                         ::testing::Values(RefusedCase{{"N"}}, RefusedCase{{"n"}}, RefusedCase{{""}},
                                           RefusedCase{{"yes"}}, RefusedCase{{"YES"}}, RefusedCase{{"Y", "N"}},
                                           RefusedCase{{"y", "yes"}}));

TEST_F(Set, ColoursOfTheWarningQuestionsAndCount) {
  program.colour_mode = true;
  screen.type("y");
  screen.type("y");
  initialise_index(program);
  // Cells are row and column, both counted from 1; each one here is the first character after its
  // row's leading spaces.
  EXPECT_EQ(screen.cell(1, 2).foreground, 2);
  EXPECT_EQ(screen.cell(5, 9).foreground, 3);
  EXPECT_EQ(screen.cell(10, 6).foreground, 14);
  EXPECT_EQ(screen.cell(22, 12).foreground, 14);
}

TEST_F(Set, AMissingDataDirectoryFailsWith76BeforeAnyQuestion) {
  program.current_data_directory = "gone/";
  EXPECT_EQ(fatal_error_number([&] { initialise_index(program); }), 76);
  // Row 10 holds the first question, so a blank row shows that the failure came before it.
  EXPECT_EQ(screen.row_trimmed(10), "");
}

}  // namespace
}  // namespace karvent
