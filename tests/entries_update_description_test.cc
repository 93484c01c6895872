// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entries/entry_commands.h"
#include "support/catalogue_fixture.h"
#include "support/printed_text.h"
#include "support/same_index.h"

namespace karvent {
namespace {

using Commands = std::vector<std::string>;

// Queues replies on the fixture's screen, runs DU (update_description) or E (edit_entry) on record
// 12, then compares the index bytes, the printed screen and the recorded shell commands with what
// is expected. The order matters: the record is put first, the index is copied where it must stay
// unchanged, and every reply is typed before the command starts. Checking that no replies are left
// proves how many questions were asked. Single tests cover DU's screen layout and refusals, one
// table sets E against DU, and another covers letters that code page 437 lacks.
const Commands kEditSequence12 = {"unzip -o -qq data/KARDATA 12", "editor  12", "zip -q data/KARDATA 12", "DEL  12",
                                  "DEL  12.*"};
const std::string kNotUsed(kNotUsedDescription);
// 26 letters and 4 digits make 30, the longest description accepted; appending one more character
// gives the shortest one refused.
const std::string kThirtyChars = "abcdefghijklmnopqrstuvwxyz0123";

class UpdateDescription : public CatalogueFixture {};

// The three replies answer the file number, the Y/N question and the new description, in that
// order. The empty command list matters because E, on the same dialogue, runs the unzip, editor
// and zip sequence.
TEST_F(UpdateDescription, WritesTheNewDescriptionAndRunsNothing) {
  program.colour_mode = true;
  put_record(12, 'Y', "Old");
  screen.type("12");
  screen.type("y");
  screen.type("Garden");
  update_description(program);

  EXPECT_EQ(record_bytes(12), record('Y', "Garden"));
  EXPECT_EQ(shell.commands, Commands{});
  // The command loop clears the screen afterwards; DU leaves its dialogue.
  EXPECT_EQ(screen.row_text(6).substr(0, 60), "         Current description: Old" + std::string(27, ' '));
  EXPECT_EQ(screen.row_trimmed(10), "   Update the description? Y/N or QUIT ? y");
  EXPECT_EQ(screen.row_trimmed(13), "             ENTER New description");
  EXPECT_EQ(screen.row_trimmed(15), "       ..............................");
  EXPECT_EQ(screen.row_trimmed(16), "       Garden");
  // Rows and columns count from 1. In row 6 the label fills columns 1 to 30, so column 31 is the
  // first letter of the old description, and its 3 letters plus 27 blanks complete the 60 columns
  // compared above. Column 42 of row 10 is the typed y, and column 8 of row 15 is the first dot
  // after 7 blanks.
  EXPECT_EQ(screen.cell(6, 1).foreground, 2);
  EXPECT_EQ(screen.cell(6, 31).foreground, 6);
  EXPECT_EQ(screen.cell(10, 42).foreground, 14);
  EXPECT_EQ(screen.cell(15, 8).foreground, 4);
}

TEST_F(UpdateDescription, AsksUnderTheTitleAfterClearingColumns52To79) {
  program.colour_mode = true;
  // Row 2 is filled with x beforehand, so that any column the question clears or leaves alone
  // shows up. The reply 0 ends the command at once, which keeps the row as the question left it.
  screen.locate(2, 1);
  screen.print(std::string(80, 'x'));
  screen.type("0");
  update_description(program);

  EXPECT_EQ(screen.text_at(2, 1, 51), std::string(51, 'x'));
  // The prompt with its reply is 12 characters and 16 blanks follow, together the 28 columns from
  // 52 to 79. The reply is the twelfth character, hence column 63 below.
  EXPECT_EQ(screen.text_at(2, 52, 28), " File #: ? 0" + std::string(16, ' '));
  EXPECT_EQ(screen.text_at(2, 80, 1), "x");
  // Column 79 is only a cleared blank, yet it must carry the question's colour too.
  EXPECT_EQ(screen.cell(2, 79).foreground, 14);
  EXPECT_EQ(screen.cell(2, 63).foreground, 14);  // the reply
  EXPECT_EQ(screen.row_trimmed(3), "");
}

// A separate fixture, since TEST_P needs WithParamInterface and googletest wants one fixture class
// for all tests of a suite.
class UpdateDescriptionNumber : public CatalogueFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(UpdateDescriptionNumber, EndsSilentlyWithoutAskingAgain) {
  put_record(12, 'Y', "Old");
  // Copied after the record is put, so the comparison at the end shows only what the command
  // itself wrote.
  const std::string before = index_bytes();
  screen.type(GetParam());
  update_description(program);

  // Just one reply is queued and it must be used up; a second question would find nothing to read.
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_EQ(screen.row_trimmed(21), "");
  EXPECT_EQ(screen.row_trimmed(6), "");  // no dialogue
  EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
}

// Two kinds of reply end the same way. The empty one, 0, 12a and 123456 fail the entry-number
// check, which takes one to five digits but not a single 0. The others pass it as the numbers 0,
// 1000 and 99999, and the command has to stop on those itself.
INSTANTIATE_TEST_SUITE_P(Cases, UpdateDescriptionNumber,
                         ::testing::Values("", "0", "00", "1000", "99999", "12a", "123456"));

TEST_F(UpdateDescription, TypedWithALeadingZeroWorksOnTheEntryItself) {
  put_record(12, 'Y', "Old");
  screen.type("012");
  screen.type("Y");
  screen.type("Garden");
  update_description(program);
  EXPECT_EQ(record_bytes(12), record('Y', "Garden"));
}

TEST_F(UpdateDescription, RefusesAnInactiveEntryWithTheMessage) {
  put_record(12, 'N', kNotUsed);
  const std::string before = index_bytes();
  screen.type("12");
  // Answers the ENTER? at the end of the refusal message.
  screen.type("");
  update_description(program);
  EXPECT_EQ(screen.row_trimmed(21), "        The file is inactive....try another ENTER?");
  EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
}

TEST_F(UpdateDescription, AsksAgainAfterADescriptionOfThirtyOneChars) {
  put_record(12, 'Y', "Old");
  screen.type("12");
  screen.type("y");
  // 31 characters, one too many. The empty reply after it answers the message about the length,
  // and the next one answers the repeated question.
  screen.type(kThirtyChars + "4");
  screen.type("");
  screen.type(kThirtyChars);
  update_description(program);
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_EQ(record_bytes(12), record('Y', kThirtyChars));
  // Colour mode is not switched on in this test, so the whole dialogue, refusal included, must
  // leave the colours alone.
  EXPECT_EQ(screen.colour_changes(), 0);
}

// E and DU share the dialogue screens but not their rules. Each row puts
// record 12 (or leaves it unwritten) and runs one command.
constexpr int kRecordsBefore12 = 11;
// A marker, not index contents. An empty string could not serve, because an empty index is a real
// expectation when record 12 was never written.
const std::string kUnchanged = "(unchanged)";

// Builds the whole index expected when record 12 is the only one written: 11 records of NUL bytes,
// then the status and the description filled up with blanks to the record's end. The final resize
// would also cut a description that is too long, without a word.
std::string index_with_12(char status, const std::string& description) {
  std::string bytes(kRecordsBefore12 * kRecordSize, '\0');
  bytes += status;
  bytes += description;
  bytes.resize((kRecordsBefore12 + 1) * kRecordSize, ' ');
  return bytes;
}

struct DifferenceCase {
  const char* point;
  void (*command)(Program&);
  // Ignored when the description is null, as no record is put then.
  char status;
  const char* description;  // nullptr: record 12 never written
  std::vector<std::string> replies;
  // Either the complete index bytes or kUnchanged.
  std::string index_after;
  // Compared exactly, in order and with the double blanks; an empty list means that nothing may
  // run.
  Commands commands;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failure would print the case as raw bytes.
void PrintTo(const DifferenceCase& c, std::ostream* out) { *out << c.point; }

class EditAndUpdateDiffer : public CatalogueFixture, public ::testing::WithParamInterface<DifferenceCase> {};

TEST_P(EditAndUpdateDiffer, OnTheSameScreens) {
  const DifferenceCase& c = GetParam();
  if (c.description) put_record(12, c.status, c.description);
  const std::string before = index_bytes();
  for (const std::string& reply : c.replies) screen.type(reply);
  c.command(program);

  EXPECT_EQ(screen.replies_left(), 0u) << c.point;
  // Both choices are const strings that outlive the reference, so nothing is copied and nothing
  // dangles.
  const std::string& index_expected = c.index_after == kUnchanged ? before : c.index_after;
  EXPECT_PRED_FORMAT2(SameIndex, index_expected, index_bytes()) << c.point;
  EXPECT_EQ(shell.commands, c.commands) << c.point;
}

// Most rows pair one situation under both commands. For YES, No or an empty reply E asks for a
// description while DU ends. E's N still makes the entry active, so the status turns from N to Y
// over the old text. In the last two rows record 12 was never written: DU opens its dialogue
// anyway, N leaves the index empty, and Y with an empty line writes the record, which stretches
// the index to 12 records of NUL bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditAndUpdateDiffer,
    ::testing::Values(
        DifferenceCase{"E asks again for 1000",
                       edit_entry,
                       'N',
                       "...... Not used",
                       {"1000", "12", "n"},
                       index_with_12('Y', kNotUsed),
                       kEditSequence12},
        DifferenceCase{"DU ends at 1000", update_description, 'Y', "Old", {"1000"}, kUnchanged, {}},
        DifferenceCase{"E describes an inactive entry",
                       edit_entry,
                       'N',
                       "...... Not used",
                       {"12", "Y", "Garden"},
                       index_with_12('Y', "Garden"),
                       kEditSequence12},
        DifferenceCase{
            "DU refuses an inactive entry", update_description, 'N', "...... Not used", {"12", ""}, kUnchanged, {}},
        DifferenceCase{
            "E: no dialogue for a described entry", edit_entry, 'Y', "Garden", {"12"}, kUnchanged, kEditSequence12},
        DifferenceCase{"DU: always the dialogue",
                       update_description,
                       'Y',
                       "Garden",
                       {"12", "y", "Plans"},
                       index_with_12('Y', "Plans"),
                       {}},
        DifferenceCase{"E: No asks for a description",
                       edit_entry,
                       'N',
                       "...... Not used",
                       {"12", "No", "Plans"},
                       index_with_12('Y', "Plans"),
                       kEditSequence12},
        DifferenceCase{"DU: No ends", update_description, 'Y', "Old", {"12", "No"}, kUnchanged, {}},
        DifferenceCase{"E: YES asks for a description",
                       edit_entry,
                       'N',
                       "...... Not used",
                       {"12", "YES", "Plans"},
                       index_with_12('Y', "Plans"),
                       kEditSequence12},
        DifferenceCase{"DU: YES ends", update_description, 'Y', "Old", {"12", "YES"}, kUnchanged, {}},
        DifferenceCase{"E: empty reply asks for a description",
                       edit_entry,
                       'N',
                       "...... Not used",
                       {"12", "", "Plans"},
                       index_with_12('Y', "Plans"),
                       kEditSequence12},
        DifferenceCase{"DU: empty reply ends", update_description, 'Y', "Old", {"12", ""}, kUnchanged, {}},
        DifferenceCase{"E: QUIT ends", edit_entry, 'N', "...... Not used", {"12", "QUIT"}, kUnchanged, {}},
        DifferenceCase{"DU: QUIT ends", update_description, 'Y', "Old", {"12", "QUIT"}, kUnchanged, {}},
        DifferenceCase{"E: N keeps the description and writes",
                       edit_entry,
                       'N',
                       "...... Not used",
                       {"12", "N"},
                       index_with_12('Y', kNotUsed),
                       kEditSequence12},
        DifferenceCase{"DU: N writes nothing", update_description, 0, nullptr, {"12", "N"}, "", {}},
        DifferenceCase{"DU: Y and an empty line write the record back as it was",
                       update_description,
                       0,
                       nullptr,
                       {"12", "Y", ""},
                       std::string((kRecordsBefore12 + 1) * kRecordSize, '\0'),
                       {}}),
    [](const ::testing::TestParamInfo<DifferenceCase>& info) { return test_name_of(info.param.point); });

// --- Letters beyond code page 437 ----------------------------------------

const std::string kLettersChanged = "   Descriptions hold code page 437 letters only; others were changed. ENTER?";

struct LettersCase {
  const char* point;
  void (*command)(Program&);
  std::vector<std::string> replies;  // typed in UTF-8; "" the message line's Enter
  std::string description;           // record 12's afterwards, in code page 437
  bool told;                         // the message line said so
};

void PrintTo(const LettersCase& c, std::ostream* out) { *out << c.point; }

class DescriptionLetters : public CatalogueFixture, public ::testing::WithParamInterface<LettersCase> {};

// A letter code page 437 lacks becomes its nearest before the length is
// judged; the message line says so, and the command goes on.
TEST_P(DescriptionLetters, BecomeTheirNearestInCodePage437) {
  const LettersCase& c = GetParam();
  // Each command needs a different start to reach the description question: E opens the dialogue
  // for an inactive, undescribed entry but not for a described one, while DU refuses an inactive
  // entry. Both must leave status Y.
  put_record(12, c.command == edit_entry ? 'N' : 'Y', c.command == edit_entry ? kNotUsed : "Old");
  for (const std::string& reply : c.replies) screen.type(reply);
  c.command(program);
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_EQ(record_bytes(12), record('Y', c.description));
  EXPECT_EQ(program.told_of_changed_letters, c.told);
  if (c.command == update_description) {
    EXPECT_EQ(screen.row_trimmed(21), c.told ? kLettersChanged : "");
  }
}

// A row that expects the message ends with an empty reply for its ENTER?. Ten euro signs become
// EUR ten times, exactly 30 characters, and are taken; an x more makes 31. Octal escapes end after
// three digits, so \201ber is one byte and then ber, where a hexadecimal escape would swallow the
// b and e as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionLetters,
    ::testing::Values(LettersCase{"quotes, dashes, oe and the euro",
                                  update_description,
                                  {"12", "y", "\305\222ufs \342\200\223 l\342\200\231\303\251t\303\251 5 \342\202\254",
                                   ""},
                                  "OEufs - l'\202t\202 5 EUR",
                                  true},
                      LettersCase{"letters of the code page stay unchanged, unsaid",
                                  update_description,
                                  {"12", "y", "Caf\303\251 cr\303\250me \303\274ber"},
                                  "Caf\202 cr\212me \201ber",
                                  false},
                      LettersCase{"an accent it lacks is dropped, a letter it has kept",
                                  update_description,
                                  {"12", "y", "BR\303\233L\303\211E \303\200 la e\314\201", ""},
                                  "BRUL\220E A la e",
                                  true},
                      LettersCase{"other letters become a question mark",
                                  update_description,
                                  {"12", "y", "\320\237\321\200\320\270 \346\227\245", ""},
                                  "??? ?",
                                  true},
                      LettersCase{"30 characters once changed is enough",
                                  update_description,
                                  {"12", "y",
                                   "\342\202\254\342\202\254\342\202\254\342\202\254\342\202\254\342\202\254\342\202"
                                   "\254\342\202\254\342\202\254\342\202\254",
                                   ""},
                                  "EUREUREUREUREUREUREUREUREUREUR",
                                  true},
                      // The length's own message, and the question again; nothing said
                      // of the letters of a description not taken.
                      LettersCase{"31 once changed is too long",
                                  update_description,
                                  {"12", "y",
                                   "\342\202\254\342\202\254\342\202\254\342\202\254\342\202\254\342\202\254\342\202"
                                   "\254\342\202\254\342\202\254\342\202\254x",
                                   "", "Jam"},
                                  "Jam",
                                  false},
                      LettersCase{"E's description too",
                                  edit_entry,
                                  {"12", "Y", "No\303\253l \342\200\224 2026", ""},
                                  "No\211l - 2026",
                                  true}),
    [](const ::testing::TestParamInfo<LettersCase>& info) { return test_name_of(info.param.point); });

TEST_F(UpdateDescription, SaysOnceARunThatLettersWereChanged) {
  put_record(12, 'Y', "Old");
  // Four replies serve the first run, its empty one answering the message, and three the second.
  // Both runs share one program, whose told_of_changed_letters stays set, so the second euro sign
  // is still changed to EUR but no message waits for ENTER.
  for (const char* reply : {"12", "y", "\342\202\254 1", "", "12", "y", "\342\202\254 2"}) screen.type(reply);
  update_description(program);
  update_description(program);
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_EQ(record_bytes(12), record('Y', "EUR 2"));
  EXPECT_EQ(screen.row_trimmed(21), "");
}

}  // namespace
}  // namespace karvent
