// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entries/entry_commands.h"
#include "entries/shell_forms.h"
#include "screen/prompts.h"
#include "support/catalogue_fixture.h"
#include "support/printed_text.h"
#include "support/same_index.h"

namespace karvent {
namespace {

using Commands = std::vector<std::string>;

// Compared whole, so wording, order and the double blanks all count: the file is copied in under
// the entry's number, zipped into the archive, then the working copy is deleted. The export list
// runs the other way, with the extract first.
const Commands kImportNotesInto12 = {"COPY notes.txt  12", "zip -q data/KARDATA 12", "DEL  12"};
const Commands kExport12ToOut = {"unzip -o -qq data/KARDATA 12", "COPY  12 out.txt", "DEL  12"};

// Fills a line to the 80 columns that row_text compares. The text must not exceed 80 characters,
// because the subtraction is unsigned and would wrap.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

class Import : public CatalogueFixture {
 protected:
  // Replies are queued before the command runs and taken in the order name, number, description.
  // Where the command refuses before asking for a description, the third reply answers the message
  // line's ENTER instead.
  void import(const std::string& name, const std::string& number, const std::string& description) {
    screen.type(name);
    screen.type(number);
    screen.type(description);
    import_file(program);
  }
};

TEST_F(Import, CopiesTheFileInAndMakesTheEntryActive) {
  put_all_inactive();
  std::string record_when_run;
  // The effect runs with each shell command, but the empty check keeps only the first snapshot.
  // That shows the record was already in the index when COPY ran; a look at the end alone could
  // not tell the order.
  shell.effect = [&](const std::string&) {
    if (record_when_run.empty()) record_when_run = record_bytes(12);
  };
  import("notes.txt", "12", "Garden notes");
  EXPECT_EQ(record_bytes(12), record('Y', "Garden notes"));
  EXPECT_EQ(record_when_run, record('Y', "Garden notes"));  // written before the first command
  EXPECT_EQ(shell.commands, kImportNotesInto12);
  // Notice B: three empty lines, then the notice on row 4.
  EXPECT_EQ(screen.row_trimmed(2), "");
  EXPECT_EQ(screen.row_trimmed(4), "         Working.......");
}

TEST_F(Import, PromptsStandOnRow22) {
  program.colour_mode = true;
  screen.type("notes.txt");
  // 00 ends the command right after the number, so row 22 still holds both prompts and both
  // replies.
  screen.type("00");
  import_file(program);
  // Columns count from 1: the first prompt and its reply take 27 columns, the 27 blanks reach
  // column 54, and the second prompt starts at 55, where the checks below look.
  EXPECT_EQ(screen.row_trimmed(22), "Incoming file:  ? notes.txt" + std::string(27, ' ') + "Target number: ? 00");
  EXPECT_EQ(screen.text_at(22, 17, 2), "? ");
  EXPECT_EQ(screen.text_at(22, 55, 15), "Target number: ");
  EXPECT_EQ(screen.cell(22, 1).foreground, 14);
  EXPECT_EQ(screen.cell(22, 55).foreground, 14);
}

TEST_F(Import, DescriptionScreenInItsColours) {
  program.colour_mode = true;
  put_all_inactive();
  screen.type("notes.txt");
  screen.type("12");
  screen.type(std::string(31, 'a'));  // too long: the message leaves the screen as it was
  // Answers the ENTER of the message that refuses the 31 letters.
  screen.type("");
  import_file(program);
  // 13 blanks put ENTER at column 14; its 21 characters and 8 more blanks put the first dot at
  // column 43. The colour checks below look at these two columns.
  EXPECT_EQ(screen.row_text(15), padded("             ENTER New description        .............................."));
  EXPECT_EQ(screen.text_at(15, 43, 30), std::string(30, '.'));
  // The reply is typed under the dots, from column 43. The 30 dots end at column 72, so the 31st
  // letter stands one column past them.
  EXPECT_EQ(screen.row_trimmed(16), std::string(42, ' ') + std::string(31, 'a'));
  EXPECT_EQ(screen.cell(15, 14).foreground, 2);
  EXPECT_EQ(screen.cell(15, 43).foreground, 4);
  EXPECT_EQ(screen.cell(16, 43).foreground, 14);
  EXPECT_EQ(screen.row_trimmed(22), "");  // the screen was cleared for it
}

struct DescriptionCase {
  std::string typed;
  bool accepted;
};

void PrintTo(const DescriptionCase& c, std::ostream* out) {
  *out << "the description " << quoted_text(c.typed) << (c.accepted ? ", accepted" : ", refused");
}

class ImportDescription : public Import, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(ImportDescription, OfAtMost30CharactersIsStoredAsTyped) {
  put_all_inactive();
  const std::string before = index_bytes();
  screen.type("notes.txt");
  screen.type("12");
  screen.type(GetParam().typed);
  screen.type("");  // the message line's ENTER, when there is one
  import_file(program);
  // The spare empty reply tells the two outcomes apart: an accepted description leaves it in the
  // queue, a refused one uses it up on the message line.
  if (GetParam().accepted) {
    EXPECT_EQ(record_bytes(12), record('Y', GetParam().typed));
    EXPECT_EQ(shell.commands, kImportNotesInto12);
    EXPECT_EQ(screen.replies_left(), 1u);
  } else {
    // The description is not asked again.
    EXPECT_EQ(screen.row_trimmed(21), "   Description can not be longer than 30 Chars. ENTER?");
    EXPECT_EQ(screen.replies_left(), 0u);
    // A refusal must come before the record is written, so the index has to match its earlier
    // bytes exactly.
    EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
    EXPECT_TRUE(shell.commands.empty());
  }
}

// The limit is tried on both sides, 30 and 31. Blanks count towards it: 29 blanks and "ab" make 31
// and are refused, though only two letters show.
INSTANTIATE_TEST_SUITE_P(Lines, ImportDescription,
                         ::testing::Values(DescriptionCase{std::string(30, 'x'), true},
                                           DescriptionCase{std::string(31, 'x'), false},
                                           DescriptionCase{"", true},  // 30 blanks, active
                                           DescriptionCase{"  Notes,  ", true},
                                           DescriptionCase{std::string(29, ' ') + "ab", false}));

// Replies that end the command before any record is read or written.
struct EndingCase {
  const char* name;
  const char* number;
};

void PrintTo(const EndingCase& c, std::ostream* out) {
  *out << "the name " << quoted_text(c.name) << ", the number " << quoted_text(c.number);
}

class ImportEnds : public Import, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(ImportEnds, WithNothingReadOrWritten) {
  import(GetParam().name, GetParam().number, "Garden");
  // The test fills no index beforehand, so the expected index is an empty string; a single record
  // written would make it differ.
  EXPECT_PRED_FORMAT2(SameIndex, std::string(), index_bytes());
  EXPECT_TRUE(shell.commands.empty());
  EXPECT_EQ(screen.clears(), 0);  // no description screen
  EXPECT_EQ(screen.row_trimmed(21), "");
}

// 1000 is the first number past the 999 entries. 00 is refused just like 0, and an empty reply or
// letters end the command too.
INSTANTIATE_TEST_SUITE_P(Replies, ImportEnds,
                         ::testing::Values(EndingCase{"notes.txt", "0"}, EndingCase{"notes.txt", ""},
                                           EndingCase{"notes.txt", "ab"}, EndingCase{"notes.txt", "00"},
                                           EndingCase{"notes.txt", "1000"}, EndingCase{"notes.txt", "99999"}));

class ImportEmptyName : public Import, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImportEmptyName, EndsBeforeTheNumberIsAsked) {
  screen.type(GetParam());
  screen.type("12");
  import_file(program);
  // The 12 is still queued, which proves that the number was not asked. A pair of quotes with
  // nothing between them counts as an empty name, as blanks do.
  EXPECT_EQ(screen.replies_left(), 1u);
  EXPECT_TRUE(shell.commands.empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, ImportEmptyName, ::testing::Values("", "   ", "\"\""));

TEST_F(Import, NameWithBlanksStaysOneWord) {
  put_all_inactive();
  import("\"my notes.txt\"", "12", "Garden");
  // The quotes are passed on to the command; without them COPY would see two words where the name
  // is one.
  EXPECT_EQ(shell.commands.front(), "COPY \"my notes.txt\"  12");
}

TEST_F(Import, ActiveEntryIsRefusedOnTheMessageLine) {
  put_all_inactive();
  put_record(12, 'Y', "Taken");
  const std::string before = index_bytes();
  import("notes.txt", "12", "");
  EXPECT_EQ(screen.row_trimmed(21), "    File is already active...... try again ENTER?");
  EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
  EXPECT_TRUE(shell.commands.empty());
}

// No index is filled here, so record 12 does not exist yet. That counts as free, as an inactive
// record does, and the import writes it.
TEST_F(Import, UnwrittenRecordIsImportable) {
  import("notes.txt", "12", "Garden");
  EXPECT_EQ(record_bytes(12), record('Y', "Garden"));
  EXPECT_EQ(shell.commands, kImportNotesInto12);
}

// The COPY line would take 5 + 120 + 4 = 129 characters. The length is checked before the
// description screen and before the record is written, so a refusal leaves nothing to undo.
TEST_F(Import, OverLongNameEndsBeforeTheDescriptionIsAsked) {
  put_all_inactive();
  const std::string before = index_bytes();
  import(std::string(120, 'n'), "12", "");  // the last reply answers the message line
  EXPECT_EQ(screen.row_trimmed(21), std::string(kCommandTooLong) + " ENTER?");
  EXPECT_EQ(screen.clears(), 0);
  EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
  EXPECT_TRUE(shell.commands.empty());
}

TEST_F(Import, MonochromeSetsNoColour) {
  put_all_inactive();
  import("notes.txt", "12", "Garden");
  EXPECT_EQ(screen.colour_changes(), 0);
}

class Export : public CatalogueFixture {
 protected:
  void put_garden_at_12() {
    put_all_inactive();
    put_record(12, 'Y', "Garden");
  }
  // Export asks for the number first and the name second, the reverse of import. An empty second
  // reply either ends the name prompt or answers a message line.
  void export_to(const std::string& number, const std::string& name) {
    screen.type(number);
    screen.type(name);
    export_entry(program);
  }
};

TEST_F(Export, CopiesTheEntryFileOutAndWritesNoRecord) {
  put_garden_at_12();
  const std::string before = index_bytes();
  export_to("12", "out.txt");
  EXPECT_EQ(shell.commands, kExport12ToOut);
  EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
  // The notice stands on row 2 here; import puts its own on row 4.
  EXPECT_EQ(screen.row_trimmed(2), "        Working........");
}

TEST_F(Export, NumberPromptStandsOnRow22) {
  program.colour_mode = true;
  screen.type("00");
  export_entry(program);
  EXPECT_EQ(screen.row_trimmed(22), "Outgoing file NUMBER: ? 00");
  EXPECT_EQ(screen.cell(22, 1).foreground, 14);
}

TEST_F(Export, NamePromptReplacesTheNumberPrompt) {
  put_garden_at_12();
  export_to("12", "");
  // The whole row is compared, so anything left of the number prompt or its reply beside the new
  // prompt would fail the test.
  EXPECT_EQ(screen.row_text(22), padded(" Name/path of the outgoing file: ? "));
  EXPECT_TRUE(shell.commands.empty());
}

TEST_F(Export, NameWithBlanksStaysOneWord) {
  put_garden_at_12();
  export_to("12", "\"my out.txt\"");
  // Index 1 is the COPY, since the extract runs before it.
  EXPECT_EQ(shell.commands.at(1), "COPY  12 \"my out.txt\"");
}

TEST_F(Export, QuotesInANameAreDoubledInsideQuotes) {
  put_garden_at_12();
  export_to("12", "a\"b");
  // The name a"b goes out as "a""b": the quote inside is doubled and the whole is wrapped in
  // quotes, so the command still reads one name.
  EXPECT_EQ(shell.commands.at(1), "COPY  12 \"a\"\"b\"");
}

class ExportEnds : public Export, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExportEnds, WithNothingReadOrRun) {
  export_to(GetParam(), "out.txt");
  // The name is still queued, so the number alone ended the command.
  EXPECT_EQ(screen.replies_left(), 1u);
  EXPECT_PRED_FORMAT2(SameIndex, std::string(), index_bytes());
  EXPECT_TRUE(shell.commands.empty());
  EXPECT_EQ(screen.row_trimmed(21), "");
}

// 12a must be refused as a whole, not read as 12 with the rest dropped.
INSTANTIATE_TEST_SUITE_P(Replies, ExportEnds, ::testing::Values("0", "", "ab", "12a", "00", "1000", "99999"));

TEST_F(Export, InactiveEntryIsRefusedOnTheMessageLine) {
  program.colour_mode = true;
  put_all_inactive();
  // The empty reply answers the message line; the name is not asked for an inactive entry.
  export_to("12", "");
  EXPECT_EQ(screen.row_trimmed(21), "    File is inactive...... try again ENTER?");
  EXPECT_EQ(screen.cell(21, 5).foreground, 4);
  EXPECT_TRUE(shell.commands.empty());
}

// A record that was never written does not count as inactive: the export goes ahead, and the index
// stays empty because export writes no record.
TEST_F(Export, UnwrittenRecordIsExportable) {
  export_to("12", "out.txt");
  EXPECT_EQ(shell.commands, kExport12ToOut);
  EXPECT_PRED_FORMAT2(SameIndex, std::string(), index_bytes());
}

TEST_F(Export, OverLongNameEndsWithNothingRun) {
  put_garden_at_12();
  screen.type("12");
  screen.type(std::string(120, 'o'));
  screen.type("");
  export_entry(program);
  EXPECT_EQ(screen.row_trimmed(21), std::string(kCommandTooLong) + " ENTER?");
  // The list must be empty, extract included: the COPY line is checked before the first command
  // runs, so no working copy of 12 is left behind.
  EXPECT_TRUE(shell.commands.empty());
}

TEST_F(Export, MonochromeSetsNoColour) {
  put_garden_at_12();
  export_to("12", "out.txt");
  EXPECT_EQ(screen.colour_changes(), 0);
}

// --- Letters beyond code page 437 ----------------------------------------

struct NameCase {
  const char* point;
  void (*command)(Program&);
  std::vector<std::string> replies;  // typed in UTF-8
  Commands commands;                 // nothing where the name is refused
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.point; }

class NameLetters : public CatalogueFixture, public ::testing::WithParamInterface<NameCase> {};

// A file name holding a letter code page 437 lacks is refused, never
// changed: report-2026.txt may be another file of the user's.
TEST_P(NameLetters, AreRefusedUnlessCodePage437HoldsThem) {
  const NameCase& c = GetParam();
  put_all_inactive();
  // Entry 12 is active so that the export cases get as far as the name; the import that succeeds
  // goes to 13, which is inactive.
  put_record(12, 'Y', "Garden");
  const std::string before = index_bytes();
  for (const std::string& reply : c.replies) screen.type(reply);
  c.command(program);
  // The replies of a case are exactly those the command should ask for. The refused import has
  // only a name and an ENTER, so its number must not be asked.
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_EQ(shell.commands, c.commands);
  if (c.commands.empty()) {
    EXPECT_EQ(screen.row_trimmed(21), std::string(kNameBeyondCodePage) + " ENTER?");
    EXPECT_PRED_FORMAT2(SameIndex, before, index_bytes());
  }
}

// Replies are UTF-8 and the commands are code page 437, so \303\251 becomes the single byte \202.
// An octal escape takes at most three digits, so \2232026 is the dash's last byte followed by
// 2026.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameLetters,
    ::testing::Values(NameCase{"X to a name with a dash", export_entry, {"12", "report\342\200\2232026.txt", ""}, {}},
                      NameCase{
                          "X to a quoted name with the euro", export_entry, {"12", "\"5 \342\202\254.txt\"", ""}, {}},
                      NameCase{"I from a name with a Cyrillic letter", import_file, {"\320\237.txt", ""}, {}},
                      NameCase{"X to a name of code page 437 letters",
                               export_entry,
                               {"12", "caf\303\251.txt"},
                               {"unzip -o -qq data/KARDATA 12", "COPY  12 caf\202.txt", "DEL  12"}},
                      NameCase{"I from a name of code page 437 letters",
                               import_file,
                               {"\303\274ber.txt", "13", "Notes"},
                               {"COPY \201ber.txt  13", "zip -q data/KARDATA 13", "DEL  13"}}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return test_name_of(info.param.point); });

// Unlike a file name, a description is changed rather than refused: \303\253 has a code page 437
// byte, \211, while the dash becomes a hyphen and \305\223 becomes the two letters oe. The fourth
// reply answers the message that tells the user.
TEST_F(Import, ADescriptionsLettersBeyondCodePage437BecomeTheirNearest) {
  put_all_inactive();
  for (const char* reply : {"notes.txt", "12", "No\303\253l \342\200\223 \305\223uvres", ""}) screen.type(reply);
  import_file(program);
  EXPECT_EQ(screen.replies_left(), 0u);  // the message line's Enter was asked for
  EXPECT_TRUE(program.told_of_changed_letters);
  EXPECT_EQ(record_bytes(12), record('Y', "No\211l - oeuvres"));
  EXPECT_EQ(shell.commands, kImportNotesInto12);
}

}  // namespace
}  // namespace karvent
