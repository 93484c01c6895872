// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "screen/prompts.h"
#include "support/catalogue_fixture.h"
#include "support/printed_text.h"

namespace karvent {
namespace {

// Checks typed replies at two levels. The table-driven tests hand text straight to parse_field,
// entry_number_refused and read_number, with no screen involved. The Prompts tests queue replies
// on the model screen, run a whole question and then compare both the returned value and the rows
// left behind. Replies must be queued before the call, since the question reads them while it
// runs. The PrintTo overloads give googletest a readable text for a failing case.
struct FieldCase {
  const char* typed;
  const char* field;
  bool refused;
};

void PrintTo(const FieldCase& c, std::ostream* out) {
  *out << "the line " << quoted_text(c.typed);
  if (c.refused) {
    *out << " is refused";
  } else {
    *out << " gives the field " << quoted_text(c.field);
  }
}

class FieldParsing : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldParsing, TakesOneFieldFromTheLine) {
  const ParsedField parsed = parse_field(GetParam().typed);
  EXPECT_EQ(parsed.refused, GetParam().refused);
  // The field is compared only for accepted lines, so the field text in a refused case, such as
  // the "-" beside 12,13, has no effect on the result.
  if (!parsed.refused) {
    EXPECT_EQ(parsed.field, GetParam().field);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldParsing,
                         ::testing::Values(FieldCase{"", "", false},                 //
                                           FieldCase{"   12  ", "12", false},         // blanks around dropped
                                           FieldCase{"\t 7", "7", false},             // leading tabs skipped
                                           FieldCase{"12,13", "-", true},              // a comma ends the field
                                           FieldCase{"12,", "", true},                //
                                           FieldCase{"  \"a, b \"  ", "a, b ", false},  // quotes keep commas, blanks
                                           FieldCase{"\"open", "open", false},        // to the end of the line
                                           FieldCase{"\"a\"b", "", true},             // text after the quote
                                           FieldCase{"a \"b\"", "a \"b\"", false},    // a quote inside is text
                                           FieldCase{"Yes ", "Yes", false}));

struct EntryNumberCase {
  const char* reply;
  bool refused;
};

void PrintTo(const EntryNumberCase& c, std::ostream* out) {
  *out << "the reply " << quoted_text(c.reply) << (c.refused ? " is refused" : " is taken");
}

class EntryNumberCheck : public ::testing::TestWithParam<EntryNumberCase> {};

// The check counts characters and does not look at the value: 00 is taken although it is zero,
// 000000 is refused for its sixth digit, and a leading blank is enough to refuse " 1".
TEST_P(EntryNumberCheck, AcceptsOneToFiveDigitsButTheSingleZero) {
  EXPECT_EQ(entry_number_refused(GetParam().reply), GetParam().refused) << GetParam().reply;
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryNumberCheck,
                         ::testing::Values(EntryNumberCase{"", true}, EntryNumberCase{"0", true},
                                           EntryNumberCase{"00", false}, EntryNumberCase{"7", false},
                                           EntryNumberCase{"0007", false}, EntryNumberCase{"99999", false},
                                           EntryNumberCase{"123456", true}, EntryNumberCase{"000000", true},
                                           EntryNumberCase{"12a", true}, EntryNumberCase{"-5", true},
                                           EntryNumberCase{"1.5", true}, EntryNumberCase{" 1", true}));

class Prompts : public CatalogueFixture {};

TEST_F(Prompts, FieldPromptShowsQuestionMarkAndAsksAgainAfterRedo) {
  screen.type("12,13");
  screen.type("  12  ");
  // Starting on row 22 puts the refusal on row 23 and the second question on row 24, the last row
  // that scrolls, so the Enter after it moves everything up by one.
  screen.locate(22, 1);
  EXPECT_EQ(ask_field(program, " File #: "), "12");
  // The second reply, typed on row 24, scrolled rows 1 to 24 up by one.
  EXPECT_EQ(screen.row_trimmed(21), " File #: ? 12,13");
  EXPECT_EQ(screen.row_trimmed(22), "Redo from start");
  EXPECT_EQ(screen.row_trimmed(23), " File #: ?   12");
  EXPECT_EQ(screen.row_trimmed(24), "");
  EXPECT_EQ(screen.row_trimmed(25), "");
}

TEST_F(Prompts, LinePromptKeepsTheWholeLine) {
  screen.type("  Notes,  ");
  screen.locate(16, 1);
  EXPECT_EQ(ask_line(program, "       "), "  Notes,  ");
  // The prompt is seven blanks, so the reply starts in column 8; its ten characters include the
  // outer blanks and the comma, which a field prompt would not keep.
  EXPECT_EQ(screen.text_at(16, 8, 10), "  Notes,  ");
}

TEST_F(Prompts, EntryNumberGivesTheValueWithoutLeadingZeros) {
  screen.type("0012");
  EXPECT_EQ(ask_entry_number(program, " File #: "), 12);
  screen.type("12a");
  // A refused entry number comes back as nullopt and the question is not repeated, unlike a
  // refused field, so one queued reply is enough.
  EXPECT_EQ(ask_entry_number(program, " File #: "), std::nullopt);
}

struct NumberCase {
  const char* field;
  NumberReading reading;
};

void PrintTo(const NumberCase& c, std::ostream* out) {
  *out << "the field " << quoted_text(c.field) << " reads as ";
  switch (c.reading) {
    case NumberReading::kNumber:
      *out << "a number";
      break;
    case NumberReading::kNotANumber:
      *out << "not a number";
      break;
    case NumberReading::kOverflow:
      *out << "an overflow";
      break;
  }
}

class MessageNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(MessageNumber, ReadsTheReplyAsANumber) { EXPECT_EQ(read_number(GetParam().field), GetParam().reading); }

// The empty field counts as a number, which is what lets a bare Enter end a message. Whole numbers
// are taken from -32768 up to 32767, and 32768 is already an overflow; a fraction such as 1.5 is a
// number too.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageNumber,
    ::testing::Values(NumberCase{"", NumberReading::kNumber}, NumberCase{"5", NumberReading::kNumber},
                      NumberCase{"-32768", NumberReading::kNumber}, NumberCase{"1.5", NumberReading::kNumber},
                      NumberCase{"32767", NumberReading::kNumber}, NumberCase{"32768", NumberReading::kOverflow},
                      NumberCase{"99999999999999999999", NumberReading::kOverflow},
                      NumberCase{"ok", NumberReading::kNotANumber}, NumberCase{"-", NumberReading::kNotANumber},
                      NumberCase{"1 2", NumberReading::kNotANumber}));

TEST_F(Prompts, MessageLineWaitsForANumericEnter) {
  program.colour_mode = true;
  screen.type("ok");
  screen.type("");
  show_message(program, "        The file is inactive....try another");
  EXPECT_EQ(screen.row_trimmed(21), "        The file is inactive....try another ENTER? ok");
  EXPECT_EQ(screen.cell(21, 1).foreground, 4);
  // The message fills columns 1 to 43, so column 44 is the blank that opens the prompt, and it
  // already carries the prompt's colour.
  EXPECT_EQ(screen.cell(21, 44).foreground, 14);  // the " ENTER" prompt
  EXPECT_EQ(screen.row_trimmed(22), "Redo from start");
  EXPECT_EQ(screen.row_trimmed(23), " ENTER?");
  EXPECT_EQ(screen.replies_left(), 0u);
}

TEST_F(Prompts, MessageLineSaysOverflowForANumberTooLarge) {
  screen.type("40000");
  screen.type("");
  // The message goes to its own row wherever the cursor stood, so starting at the top left must
  // not change the rows expected below.
  screen.locate(1, 1);
  show_message(program, "   Description can not be longer than 30 Chars.");
  // The empty reply on row 24 scrolled everything up by one row.
  EXPECT_EQ(screen.row_trimmed(20), "   Description can not be longer than 30 Chars. ENTER? 40000");
  // An overflow adds a line above the redo text, which pushes the second prompt from row 23 to row
  // 24 and so causes the scroll that the "ok" case does not have.
  EXPECT_EQ(screen.row_trimmed(21), "Overflow");
  EXPECT_EQ(screen.row_trimmed(22), "Redo from start");
  EXPECT_EQ(screen.row_trimmed(23), " ENTER?");
}

}  // namespace
}  // namespace karvent
