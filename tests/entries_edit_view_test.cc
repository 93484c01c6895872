// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "entries/description_dialogue.h"
#include "entries/entry_commands.h"
#include "support/catalogue_fixture.h"
#include "support/printed_text.h"
#include "support/same_index.h"

namespace karvent {
namespace {

using Commands = std::vector<std::string>;

// The tests compare the whole command list with this one, so wording, order and count all matter,
// down to the two blanks before each 12 in the editor and DEL lines. The working copy must be
// zipped before it is deleted, or the edited text would be lost.
const Commands kEditSequence12 = {"unzip -o -qq data/KARDATA 12", "editor  12", "zip -q data/KARDATA 12", "DEL  12",
                                  "DEL  12.*"};
// Viewing has no zip step, so whatever happens to the extracted copy never goes back into the
// archive.
const Commands kViewSequence12 = {"unzip -o -qq data/KARDATA 12", "viewer  12", "DEL  12"};
const Commands kViewSequence7 = {"unzip -o -qq data/KARDATA 7", "viewer  7", "DEL  7"};
const std::string kNotUsed(kNotUsedDescription);
// Twenty-six letters and four digits make exactly 30, the longest description accepted; adding one
// more character gives the shortest one refused.
const std::string kThirtyChars = "abcdefghijklmnopqrstuvwxyz0123";

class DescriptionDialogue : public CatalogueFixture {};

// The two calls share one screen: the question leaves off on row 10 and the prompt for the new
// text carries on below it, so they have to run in this order for the row numbers to hold.
TEST_F(DescriptionDialogue, ShowsTheStoredDescriptionAndAsksForANewOneUnderTheGuide) {
  program.colour_mode = true;
  put_record(12, 'N', kNotUsed);
  screen.type("Y");
  screen.type("Garden");
  EXPECT_EQ(ask_update_description(program, program.index.read_record(12)), "Y");
  EXPECT_EQ(read_new_description(program), "Garden");

  // These are the spacer rows of the layout; a line printed one row too high or too low would land
  // on one of them.
  for (const int row : {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 14}) EXPECT_EQ(screen.row_trimmed(row), "") << row;
  // The label with its indent takes 30 columns and the stored description the next 30, hence the
  // width of 60. Dropping the first character of the record removes the status flag, which is not
  // shown.
  EXPECT_EQ(screen.text_at(6, 1, 60), "         Current description: " + record('N', kNotUsed).substr(1));
  EXPECT_EQ(screen.row_trimmed(10), "   Update the description? Y/N or QUIT ? Y");
  // The question with its closing blank fills columns 1 to 41, so the echoed reply starts at 42.
  EXPECT_EQ(screen.text_at(10, 42, 1), "Y");
  // The untrimmed row is compared here because the prompt ends in a blank: 13 of indent and 22 of
  // text make 35.
  EXPECT_EQ(screen.row_text(13).substr(0, 35), "             ENTER New description ");
  EXPECT_EQ(screen.row_trimmed(15), "       ..............................");
  EXPECT_EQ(screen.row_trimmed(16), "       Garden");
  EXPECT_EQ(screen.cursor_row(), 17);

  // The colour changes inside the row: column 1 still belongs to the label, while columns 31 and
  // 60 are the first and last of the description field.
  EXPECT_EQ(screen.cell(6, 1).foreground, 2);
  EXPECT_EQ(screen.cell(6, 31).foreground, 6);  // the stored description
  EXPECT_EQ(screen.cell(6, 60).foreground, 6);
  EXPECT_EQ(screen.cell(10, 4).foreground, 14);
  EXPECT_EQ(screen.cell(10, 42).foreground, 14);  // the reply
  EXPECT_EQ(screen.cell(13, 14).foreground, 2);
  EXPECT_EQ(screen.cell(15, 8).foreground, 4);
  EXPECT_EQ(screen.cell(16, 8).foreground, 14);
}

TEST_F(DescriptionDialogue, KeepsBlanksAndCommasOfTheTypedLine) {
  // The reply has blanks at both ends and a comma inside, so trimming the line or splitting it at
  // the comma would change the result.
  screen.type("  Notes, old  ");
  EXPECT_EQ(read_new_description(program), "  Notes, old  ");
}

TEST_F(DescriptionDialogue, RefusesALineLongerThanThirtyAndAsksAgain) {
  program.colour_mode = true;
  put_record(12, 'Y', "Garden");
  // The replies are taken in the order they are queued: the answer to the question, the
  // 31-character line that is refused, the Enter for the message, then the line of exactly 30 that
  // is accepted.
  screen.type("y");
  screen.type(kThirtyChars + "4");
  screen.type("");  // the message line's ENTER
  screen.type(kThirtyChars);
  ask_update_description(program, program.index.read_record(12));
  EXPECT_EQ(read_new_description(program), kThirtyChars);

  // The message went on row 21; the prompt came back from row 22 on and
  // scrolled the screen up by four rows.
  EXPECT_EQ(screen.row_trimmed(12), "       " + kThirtyChars + "4");
  // Before the scroll this stood on row 21, and 21 - 4 = 17. The refused line moved from row 16 to
  // 12 in the same way, and the second prompt, due on row 24, ends up on 20.
  EXPECT_EQ(screen.row_trimmed(17), "   Description can not be longer than 30 Chars. ENTER?");
  EXPECT_EQ(screen.cell(17, 1).foreground, 4);
  EXPECT_EQ(screen.row_trimmed(18), "");
  EXPECT_EQ(screen.row_trimmed(19), "");
  EXPECT_EQ(screen.row_trimmed(20), "             ENTER New description");
  EXPECT_EQ(screen.row_trimmed(21), "");
  EXPECT_EQ(screen.row_trimmed(22), "       ..............................");
  EXPECT_EQ(screen.row_trimmed(23), "       " + kThirtyChars);
  EXPECT_EQ(screen.row_trimmed(24), "");
  // An empty queue shows that the message really took its Enter; otherwise the blank reply would
  // have been read as the new description.
  EXPECT_EQ(screen.replies_left(), 0u);
}

class EditEntry : public CatalogueFixture {};

// The replies to the dialogue of an inactive "...... Not used" entry 12.
struct EditReplyCase {
  std::vector<std::string> replies;  // after " File #: " 12
  // Of the active record written before the forms run; none: nothing
  // written and nothing run.
  std::optional<std::string> description_after;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the struct; without it a failing case would be reported as raw bytes.
void PrintTo(const EditReplyCase& c, std::ostream* out) {
  *out << "the replies " << quoted_texts(c.replies);
  if (c.description_after) {
    *out << " describe it as " << quoted_text(*c.description_after);
  } else {
    *out << " end the command";
  }
}

class EditReplies : public CatalogueFixture, public ::testing::WithParamInterface<EditReplyCase> {};

// Each case starts from the same inactive record. Whenever the dialogue is completed the status
// turns to 'Y', even if the description is kept; quitting leaves every index byte alone and runs
// no command.
TEST_P(EditReplies, QuitEndsExactNKeepsAnythingElseAsksForADescription) {
  put_record(12, 'N', kNotUsed);
  const std::string before = index_bytes();
  screen.type("12");
  for (const std::string& reply : GetParam().replies) screen.type(reply);
  edit_entry(program);

  EXPECT_EQ(screen.replies_left(), 0u);
  if (GetParam().description_after) {
    EXPECT_EQ(record_bytes(12), record('Y', *GetParam().description_after));
  } else {
    EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
  }
  EXPECT_EQ(shell.commands, GetParam().description_after ? kEditSequence12 : Commands{});
}

// Only a lone N or n keeps the description: "No" already goes on to ask, which is why that case
// queues "Plans" as well. Replies starting with q in either case quit, even "Quick". An empty new
// description leaves the "Not used" text in the record.
INSTANTIATE_TEST_SUITE_P(Cases, EditReplies,
                         ::testing::Values(EditReplyCase{{"Y", "Garden"}, "Garden"},
                                           EditReplyCase{{"y", kThirtyChars}, kThirtyChars},
                                           EditReplyCase{{"Y", ""}, kNotUsed}, EditReplyCase{{"N"}, kNotUsed},
                                           EditReplyCase{{"n"}, kNotUsed}, EditReplyCase{{"No", "Plans"}, "Plans"},
                                           EditReplyCase{{"YES", "Plans"}, "Plans"},
                                           EditReplyCase{{"", "Plans"}, "Plans"}, EditReplyCase{{"Q"}, std::nullopt},
                                           EditReplyCase{{"quit"}, std::nullopt},
                                           EditReplyCase{{"Quick"}, std::nullopt}));

// The dialogue depends on "Not used" in the description only, never on the
// status flag; without it the record is not even written.
struct DialogueCase {
  char status;
  const char* description;  // nullptr: record 12 never written
  bool dialogue;
};

void PrintTo(const DialogueCase& c, std::ostream* out) {
  if (c.description) {
    *out << "status " << quoted_text(c.status) << ", description " << quoted_text(c.description);
  } else {
    *out << "record 12 never written";
  }
  *out << (c.dialogue ? ": the dialogue" : ": no dialogue");
}

class EditDialogueChoice : public CatalogueFixture, public ::testing::WithParamInterface<DialogueCase> {};

// The forms run in every case; what varies is whether a question comes first and whether the
// record is written. An inactive "Garden" therefore stays inactive after an edit.
TEST_P(EditDialogueChoice, ShowsTheDialogueOnlyForNotUsed) {
  const DialogueCase& c = GetParam();
  if (c.description) put_record(12, c.status, c.description);
  const std::string before = index_bytes();
  screen.type("12");
  // The reply is queued only where a question is expected, so a dialogue that failed to appear
  // would leave "n" behind and fail the count of replies below.
  if (c.dialogue) screen.type("n");
  edit_entry(program);

  EXPECT_EQ(screen.replies_left(), 0u);
  if (c.dialogue) {
    EXPECT_EQ(record_bytes(12), record('Y', c.description));
  } else {
    EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
  }
  EXPECT_EQ(shell.commands, kEditSequence12);
}

// The match is case-sensitive and looks for the words anywhere: "Not used yet" brings up the
// dialogue without the leading dots, "...... not used" does not.
INSTANTIATE_TEST_SUITE_P(Cases, EditDialogueChoice,
                         ::testing::Values(DialogueCase{'N', "...... Not used", true},
                                           DialogueCase{'Y', "...... Not used", true},
                                           DialogueCase{'Y', "Not used yet", true}, DialogueCase{'Y', "Garden", false},
                                           DialogueCase{'N', "Garden", false},
                                           DialogueCase{'Y', "...... not used", false},
                                           DialogueCase{'Y', nullptr, false}));

TEST_F(EditEntry, ClearsTheScreenWithoutANoticeBeforeTheForms) {
  put_record(12, 'N', kNotUsed);
  screen.type("12");
  screen.type("Y");
  screen.type("Garden");
  // The value -1 means that no command has run yet. The hook is called for each command but
  // records the count only once, so later commands can't overwrite it.
  int clears_at_first_command = -1;
  shell.effect = [&](const std::string&) {
    if (clears_at_first_command < 0) clears_at_first_command = screen.clears();
  };
  const int clears_before = screen.clears();
  edit_entry(program);

  EXPECT_EQ(clears_at_first_command, clears_before + 2);  // the dialogue's, then the one before the forms
  // Both the dialogue and the typed number are gone, and unlike viewing, editing puts no "Working"
  // notice on row 2.
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(screen.row_trimmed(row), "") << row;
  EXPECT_EQ(screen.cursor_row(), 1);
}

// The replies take the longest way through, including a refused description of 31 characters, so
// the message line and the repeated prompt are covered as well as the dialogue.
TEST_F(EditEntry, SetsNoColourInMonochrome) {
  put_record(12, 'N', kNotUsed);
  screen.type("12");
  screen.type("Y");
  screen.type(kThirtyChars + "4");
  screen.type("");
  screen.type("Garden");
  edit_entry(program);
  EXPECT_EQ(screen.colour_changes(), 0);
  EXPECT_EQ(record_bytes(12), record('Y', "Garden"));
}

// Answering "n" makes the record active but keeps "Not used" in it, and the dialogue goes by that
// text, so the second edit asks again.
TEST_F(EditEntry, ShowsTheDialogueAgainOnTheNextEdit) {
  put_record(12, 'N', kNotUsed);
  screen.type("12");
  screen.type("n");
  edit_entry(program);
  screen.type("12");
  screen.type("Y");
  screen.type("Garden");
  edit_entry(program);
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_EQ(record_bytes(12), record('Y', "Garden"));
  EXPECT_EQ(shell.commands.size(), 2 * kEditSequence12.size());
}

// An editor line of 121 characters makes the edit form for 12 one character
// too long: the command ends before the dialogue, with nothing written.
struct LongFormCase {
  size_t editor_length;
  bool fits;
};

void PrintTo(const LongFormCase& c, std::ostream* out) {
  *out << "an editor line of " << c.editor_length << (c.fits ? " characters, which fits" : " characters, too long");
}

class EditLongForm : public CatalogueFixture, public ::testing::WithParamInterface<LongFormCase> {};

TEST_P(EditLongForm, EndsBeforeTheDialogueWhenAFormIsTooLong) {
  // The first configuration line is the editor command; the form appends two blanks and the number
  // to it.
  program.config_lines[0] = std::string(GetParam().editor_length, 'e');
  put_record(12, 'N', kNotUsed);
  const std::string before = index_bytes();
  screen.type("12");
  screen.type(GetParam().fits ? "n" : "");  // the dialogue's reply, or the message line's ENTER
  edit_entry(program);

  EXPECT_EQ(screen.replies_left(), 0u);
  if (GetParam().fits) {
    EXPECT_EQ(shell.commands.size(), 5u);
    EXPECT_EQ(shell.commands[1], program.config_lines[0] + "  12");
    EXPECT_EQ(shell.commands[1].size(), 124u);
    EXPECT_EQ(record_bytes(12), record('Y', kNotUsed));
  } else {
    EXPECT_EQ(screen.row_trimmed(21), "   The command line would be longer than 124 characters. ENTER?");
    // Row 6 is where the dialogue would have shown the stored description.
    EXPECT_EQ(screen.row_trimmed(6), "");  // no dialogue
    EXPECT_EQ(shell.commands, Commands{});
    EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
  }
}

// The two lengths lie on either side of the limit: 120 + 4 for "  12" gives 124, which fits, and
// 121 + 4 gives 125.
INSTANTIATE_TEST_SUITE_P(Cases, EditLongForm, ::testing::Values(LongFormCase{120, true}, LongFormCase{121, false}));

// The number prompt that E and V share, driven through V on the active
// entry 12 and through E on the described entry 12.
struct NumberCase {
  void (*command)(Program&);
  std::vector<std::string> replies;
  Commands commands;  // empty: the command ended without a word
};

void PrintTo(const NumberCase& c, std::ostream* out) {
  *out << (c.command == view_entry ? "V" : "E") << " with the replies " << quoted_texts(c.replies)
       << (c.commands.empty() ? ": ends without a word" : ": runs its forms");
}

class FileNumberPrompt : public CatalogueFixture, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(FileNumberPrompt, RefusedEndsSilentlyOutOfRangeAsksAgain) {
  // An active entry with a real description suits both commands: V does not refuse it and E asks
  // nothing further, so the queued replies all belong to the number prompt.
  put_record(12, 'Y', "Garden");
  const std::string before = index_bytes();
  for (const std::string& reply : GetParam().replies) screen.type(reply);
  GetParam().command(program);

  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_EQ(shell.commands, GetParam().commands);
  if (GetParam().commands.empty()) {
    EXPECT_EQ(screen.row_trimmed(21), "");  // no message
  }
  EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
}

// A lone 0, an empty line, a sign, a letter or six digits end the command. Up to five digits that
// give no valid number, such as 00, 1000 or 99999, ask again, and 012 counts as 12.
INSTANTIATE_TEST_SUITE_P(Cases, FileNumberPrompt,
                         ::testing::Values(NumberCase{view_entry, {"0"}, {}},                 //
                                           NumberCase{view_entry, {""}, {}},                  //
                                           NumberCase{view_entry, {"12a"}, {}},               //
                                           NumberCase{view_entry, {"-12"}, {}},               //
                                           NumberCase{view_entry, {"123456"}, {}},            //
                                           NumberCase{view_entry, {"012"}, kViewSequence12},  //
                                           NumberCase{view_entry, {"00", "1000", "99999", "12"}, kViewSequence12},
                                           NumberCase{edit_entry, {"0"}, {}},  //
                                           NumberCase{edit_entry, {"1000", "12a"}, {}},
                                           NumberCase{edit_entry, {"00", "012"}, kEditSequence12}));

TEST_F(EditEntry, AsksAgainOnTheSameRowWithoutClearingIt) {
  program.colour_mode = true;
  screen.type("1000");
  screen.type("12a");
  edit_entry(program);
  // The prompt takes 11 columns, so "1000" stood in columns 12 to 15. The second reply "12a"
  // overwrote the first three of them and the last 0 remained.
  EXPECT_EQ(screen.row_trimmed(22), " File #: ? 12a0");
  EXPECT_EQ(screen.cell(22, 1).foreground, 14);
  EXPECT_EQ(screen.cell(22, 12).foreground, 14);
  EXPECT_EQ(screen.row_trimmed(23), "");
}

// The commands must name 12 and not 012, since the typed text would otherwise become a different
// file name in the archive and on disk.
TEST_F(EditEntry, TypedWithALeadingZeroWorksOnTheEntryItself) {
  put_record(12, 'N', kNotUsed);
  screen.type("012");
  screen.type("Y");
  screen.type("Garden");
  edit_entry(program);
  EXPECT_EQ(shell.commands, kEditSequence12);
  EXPECT_EQ(record_bytes(12), record('Y', "Garden"));
}

class ViewEntry : public CatalogueFixture {};

TEST_F(ViewEntry, ShowsTheNoticeAndRunsExtractViewDelete) {
  program.colour_mode = true;
  put_record(7, 'Y', "Garden");
  const std::string before = index_bytes();
  screen.type("7");
  // Screen rows count from 1, so 0 can stand for "no command has run yet".
  int cursor_row_at_first_command = 0;
  shell.effect = [&](const std::string&) {
    if (cursor_row_at_first_command == 0) cursor_row_at_first_command = screen.cursor_row();
  };
  view_entry(program);

  EXPECT_EQ(shell.commands, kViewSequence7);
  // The cursor is already below the notice on row 2 when the extract starts, so output from the
  // commands would not begin on top of it.
  EXPECT_EQ(cursor_row_at_first_command, 5);
  EXPECT_EQ(screen.row_trimmed(1), "");
  EXPECT_EQ(screen.row_trimmed(2), "        Working........");
  EXPECT_EQ(screen.cell(2, 9).foreground, 14);
  EXPECT_EQ(screen.row_trimmed(22), "");  // the screen was cleared
  EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
}

struct ViewStatusCase {
  char status;
  const char* description;  // nullptr: record 7 never written
  bool runs;
};

void PrintTo(const ViewStatusCase& c, std::ostream* out) {
  if (c.description) {
    *out << "status " << quoted_text(c.status) << ", description " << quoted_text(c.description);
  } else {
    *out << "record 7 never written";
  }
  *out << (c.runs ? ": viewed" : ": refused");
}

class ViewStatus : public CatalogueFixture, public ::testing::WithParamInterface<ViewStatusCase> {};

// Refusal shows in three ways: no command runs, the message stands on row 21, and its Enter is
// taken from the queue. The index stays the same whether or not the entry is viewed.
TEST_P(ViewStatus, RefusesOnlyAnInactiveEntry) {
  if (GetParam().description) put_record(7, GetParam().status, GetParam().description);
  const std::string before = index_bytes();
  screen.type("7");
  if (!GetParam().runs) screen.type("");  // the message line's ENTER
  view_entry(program);

  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
  if (GetParam().runs) {
    EXPECT_EQ(shell.commands, kViewSequence7);
  } else {
    EXPECT_EQ(shell.commands, Commands{});
    EXPECT_EQ(screen.row_trimmed(21), "        The file is inactive....try another ENTER?");
  }
}

// The flag alone decides here: an inactive "Garden" is refused while an active "Not used" is
// viewed. A record never written has no 'N' in it and so is viewed too; the 0 in that case is
// never stored.
INSTANTIATE_TEST_SUITE_P(Cases, ViewStatus,
                         ::testing::Values(ViewStatusCase{'N', "...... Not used", false},
                                           ViewStatusCase{'N', "Garden", false},
                                           ViewStatusCase{'Y', "...... Not used", true},
                                           ViewStatusCase{0, nullptr, true}));

}  // namespace
}  // namespace karvent
