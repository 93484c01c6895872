// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dos_command.h"
#include "entries/shell_forms.h"
#include "screen/prompts.h"
#include "support/catalogue_fixture.h"
#include "support/printed_text.h"

namespace karvent {
namespace {

class DosCommand : public CatalogueFixture {};

struct TypedCase {
  std::string typed;
  std::string run;
};

void PrintTo(const TypedCase& c, std::ostream* out) { *out << quoted_text(c.typed) << " runs " << quoted_text(c.run); }

class DosCommandText : public DosCommand, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(DosCommandText, IsRunAsTyped) {
  screen.type(GetParam().typed);
  screen.type("ok");  // any answer to " HIT ENTER " ends the command
  run_dos_command(program);
  EXPECT_EQ(shell.commands, std::vector<std::string>{GetParam().run});
  EXPECT_EQ(screen.replies_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DosCommandText,
                         ::testing::Values(TypedCase{"dir", "dir"},
                                           TypedCase{"  copy  data/KILL.FIL   x  ",
                                                     "copy  data/KILL.FIL   x"},  // inner blanks kept
                                           TypedCase{"\"echo a, b \"", "echo a, b "},
                                           TypedCase{"", ""},  // the interpreter alone, for interactive use
                                           TypedCase{std::string(124, 'x'), std::string(124, 'x')},
                                           TypedCase{"   " + std::string(124, 'x') + "  ", std::string(124, 'x')},
                                           // typed in UTF-8; run in code page 437, which the interpreter gets as UTF-8
                                           TypedCase{"type caf\303\251.txt", "type caf\202.txt"}));

TEST_F(DosCommand, OverLongLineIsReportedAndNotRun) {
  screen.type(std::string(125, 'x'));
  screen.type("");  // the message line's ENTER; no " HIT ENTER " follows
  run_dos_command(program);
  EXPECT_TRUE(shell.commands.empty());
  EXPECT_EQ(screen.row_trimmed(21), std::string(kCommandTooLong) + " ENTER?");
  EXPECT_EQ(screen.replies_left(), 0u);
}

// Changed to its nearest, a letter would make another command of the line.
TEST_F(DosCommand, ALineWithALetterCodePage437LacksIsRefusedAndNotRun) {
  screen.type("type report\342\200\2232026.txt");
  screen.type("");  // the message line's ENTER; no " HIT ENTER " follows
  run_dos_command(program);
  EXPECT_TRUE(shell.commands.empty());
  EXPECT_EQ(screen.row_trimmed(21), std::string(kLineBeyondCodePage) + " ENTER?");
  EXPECT_EQ(screen.replies_left(), 0u);
}

TEST_F(DosCommand, CommandRunsBelowItsPromptOnAnUnclearedScreen) {
  std::string row_22;
  int cursor_row = 0;
  int cursor_column = 0;
  shell.effect = [&](const std::string&) {
    row_22 = screen.row_trimmed(22);
    cursor_row = screen.cursor_row();
    cursor_column = screen.cursor_column();
  };
  screen.type("dir");
  EXPECT_THROW(run_dos_command(program), EndOfInput);  // waiting at " HIT ENTER "
  EXPECT_EQ(row_22, " DOS Command: ? dir");
  EXPECT_EQ(cursor_row, 23);
  EXPECT_EQ(cursor_column, 1);
  EXPECT_EQ(screen.clears(), 0);
  EXPECT_EQ(screen.text_at(24, 21, 13), " HIT ENTER ? ");
  EXPECT_EQ(screen.cursor_column(), 34);
}

TEST_F(DosCommand, PromptsAreInTheQuestionColour) {
  program.colour_mode = true;
  screen.type("dir");
  EXPECT_THROW(run_dos_command(program), EndOfInput);
  EXPECT_EQ(screen.cell(22, 1).foreground, 14);
  EXPECT_EQ(screen.cell(24, 22).foreground, 14);
}

TEST_F(DosCommand, MonochromeChangesNoColour) {
  screen.type("dir");
  screen.type("");
  run_dos_command(program);
  EXPECT_EQ(screen.colour_changes(), 0);
}

}  // namespace
}  // namespace karvent
