// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/program.h"
#include "app/program_run.h"
#include "base/fatal_error.h"
#include "support/fatal_error_number.h"
#include "support/printed_text.h"
#include "support/recording_shell_runner.h"
#include "support/screen_model.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

// Drives the whole program from start-up to quit, with typed replies as its only input. The
// fixture writes a configuration and an empty data directory, and its helper queues the replies
// and runs the program until it quits or the replies run out. The tests then read the screen as it
// was left, together with the program's state. The first reply answers the colour question and
// later ones go to the command prompt or to the questions a command asks. The last tests cover
// start-up errors and the exit routine that reports them.
constexpr const char* kConfig = "editor\r\nviewer\r\nunzip -o -qq\r\nzip -q\r\n\r\n\r\ndata/\r\ntwo/\r\n\r\n\r\n\r\n";

// A whole run of the catalogue, started in a temporary working directory
// with replies typed from a script. When the script runs out the run ends as
// it does at the end of input, leaving the screen as it stood.
class ProgramRun : public ::testing::Test {
 protected:
  ProgramRun() {
    dir.enter();
    std::filesystem::create_directory("data");
    write_file("KARVENT.CFG", kConfig);
  }

  // Only the end of input is caught. A FatalError passes through, which is what lets the start-up
  // tests below wrap this call and read the number.
  void run(std::initializer_list<const char*> replies) {
    for (const char* reply : replies) screen.type(reply);
    try {
      run_program(program);
    } catch (const EndOfInput&) {
      ended_at_end_of_input = true;
    }
  }

  TempDir dir;
  ScreenModel screen;
  RecordingShellRunner shell;
  Program program{screen, shell};
  // Tells a run that used up its replies from one that ended by itself through Q.
  bool ended_at_end_of_input = false;
};

TEST_F(ProgramRun, ShowsTheBannerWithoutColourAndAsksForTheColourMode) {
  run({});
  const char* const banner[] = {
      "    *************************************************************",
      "",
      "    *                                                           *",
      "",
      "    *   Uses:   lists, recipes, sports, research, notes etc.    *",
      "    *        Writing books...ANYTHING!                          *",
      "    *                                                           *",
      "    *                                                           *",
      "    *                                                           *",
  };
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(screen.row_trimmed(row), "");
  for (int k = 0; k < 9; ++k) EXPECT_EQ(screen.row_trimmed(5 + k), banner[k]) << "row " << 5 + k;
  // On these rows only the frame and two fragments are checked. Index 64 is column 65, so the
  // closing star and 15 blanks fill the row to column 80.
  for (int row = 14; row <= 16; ++row) {
    const std::string line = screen.row_text(row);
    EXPECT_EQ(line.substr(0, 5), "    *") << "row " << row;
    EXPECT_EQ(line.substr(64), "*" + std::string(15, ' ')) << "row " << row;
  }
  EXPECT_NE(screen.row_text(14).find("KARVENT V2.5"), std::string::npos);
  EXPECT_NE(screen.row_text(16).find("H"), std::string::npos);
  EXPECT_EQ(screen.row_trimmed(17), banner[2]);
  EXPECT_EQ(screen.row_trimmed(18), banner[0]);
  EXPECT_EQ(screen.row_text(21).substr(0, 28), "      COLOR MONITOR? Y/N ?  ");
  EXPECT_EQ(screen.colour_changes(), 0);
  EXPECT_TRUE(std::filesystem::exists("data/KARVENT.KEY"));  // the index is open, created empty
}

// The replies are typed in order; more than one is needed where the first is refused and the
// question comes again.
struct ColourCase {
  std::vector<const char*> replies;
  bool colour_mode;
};

void PrintTo(const ColourCase& c, std::ostream* out) {
  *out << "the replies " << quoted_texts(c.replies) << (c.colour_mode ? " choose colour" : " choose monochrome");
}

// ProgramRun is a plain fixture, so the parameter comes in through WithParamInterface beside it.
class ColourPrompt : public ProgramRun, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourPrompt, TakesOnlyTheExactYesReplies) {
  for (const char* reply : GetParam().replies) screen.type(reply);
  // Ends the run at the first command prompt. The end of input is not caught in this test, so a
  // colour question that asked once too often would use up the "q" and fail the test.
  screen.type("q");
  run_program(program);
  EXPECT_EQ(program.colour_mode, GetParam().colour_mode);
}

// Blanks around a reply are dropped, but mixed case is not accepted: "  yes " chooses colour and
// "Yes" does not. "y,n" is refused because of its comma, so the "y" after it decides.
INSTANTIATE_TEST_SUITE_P(Replies, ColourPrompt,
                         ::testing::Values(ColourCase{{"Y"}, true}, ColourCase{{"y"}, true}, ColourCase{{"YES"}, true},
                                           ColourCase{{"  yes "}, true}, ColourCase{{"Yes"}, false},
                                           ColourCase{{"N"}, false}, ColourCase{{""}, false},
                                           ColourCase{{"y,n", "y"}, true}));

TEST_F(ProgramRun, DrawsTheMainScreenAndAsksForACommandOnRow23) {
  // Two records of 31 characters each, a flag and a 30-character description: 13 + 17 blanks for
  // the first and 15 + 15 for the second.
  write_file("data/KARVENT.KEY", "YShopping list" + std::string(17, ' ') + "N...... Not used" + std::string(15, ' '));
  // "y" turns colour on, which the cell checks below need. "z" is no command, so the screen is
  // drawn again before the replies run out.
  run({"y", "z"});
  EXPECT_TRUE(ended_at_end_of_input);
  EXPECT_EQ(screen.row_text(1), "   ***** KARVENT V2.5 ****" + std::string(49, ' ') + "data/");
  EXPECT_EQ(screen.row_trimmed(2), "");
  EXPECT_EQ(screen.text_at(3, 1, 37), "   1  Shopping list                  ");
  EXPECT_EQ(screen.text_at(4, 1, 37), "   2  ...... Not used                ");
  // Rows 3 to 20 hold 18 entries, so the second column starts with entry 19.
  EXPECT_EQ(screen.text_at(3, 44, 4), " 19 ");
  EXPECT_EQ(screen.row_text(23), "Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ? " + std::string(29, ' '));
  EXPECT_EQ(screen.cell(1, 4).foreground, 6);
  EXPECT_EQ(screen.cell(3, 4).foreground, 3);
  EXPECT_EQ(screen.cell(23, 1).foreground, 15);
  EXPECT_EQ(screen.clears(), 3);  // banner, first pass, redraw after "z"
}

TEST_F(ProgramRun, QEndsAtOnceInAnyCase) {
  run({"n", "q"});
  // False here means that Q ended the run, not a lack of replies.
  EXPECT_FALSE(ended_at_end_of_input);
  EXPECT_TRUE(program.quit);
  shut_down(program);
  EXPECT_FALSE(program.index.is_open());
  EXPECT_EQ(screen.row_trimmed(1), "");
  EXPECT_EQ(screen.row_trimmed(23), "");
}

TEST_F(ProgramRun, CommandsAreMatchedUpperCasedAndWhole) {
  // The run stops at the directory question, where the replies end, so the command's own text is
  // still on the screen.
  run({"n", "  dir  "});
  EXPECT_EQ(screen.row_trimmed(4), "      Use this command to change to another karvent datafile");
  // The first program must let go of the working directory and its index before a second one
  // starts in the same place.
  shut_down(program);
  screen.clear();
  ScreenModel second_screen;
  Program second{second_screen, shell};
  for (const char* reply : {"n", "DIRX", "d u", "sett"}) second_screen.type(reply);
  try {
    run_program(second);
  } catch (const EndOfInput&) {
  }
  // Nothing ran: only the main screen was drawn again after each reply.
  EXPECT_EQ(second_screen.row_text(1), "   ***** KARVENT V2.5 ****" + std::string(49, ' ') + "data/");
  // Still 1, so "d u" was not taken as D, which would have moved on a page.
  EXPECT_EQ(second.first_shown_number, 1);
  EXPECT_TRUE(shell.commands.empty());
}

TEST_F(ProgramRun, PagingShowsTheNextPageAtTheNextPrompt) {
  run({"n", "d", "D"});
  // A page holds 36 entries, so two steps lead from 1 to 37 to 73, and the second column starts 18
  // later, at 91.
  EXPECT_EQ(screen.text_at(3, 1, 6), "  73  ");
  EXPECT_EQ(screen.text_at(3, 43, 6), "  91  ");
}

TEST_F(ProgramRun, SetThenShowsTheInitialisedPageFromEntry1) {
  // The first "n" refuses colour and the second is the N command, which takes 500. SET then needs
  // two confirmations, and the list must be back at entry 1 although 500 was shown before.
  run({"n", "n", "500", "set", "y", "y"});
  EXPECT_EQ(program.first_shown_number, 1);
  EXPECT_EQ(screen.text_at(3, 2, 36), "  1  ...... Not used                ");
  EXPECT_EQ(screen.text_at(20, 44, 36), " 36  ...... Not used                ");
}

TEST_F(ProgramRun, AMissingConfigurationFileIs53) {
  std::filesystem::remove("KARVENT.CFG");
  EXPECT_EQ(fatal_error_number([&] { run({}); }), 53);
}

TEST_F(ProgramRun, AMissingFirstDataDirectoryIs76) {
  // Removes only an empty directory, which data is at this point because the index is not created
  // until the program runs.
  std::filesystem::remove("data");
  EXPECT_EQ(fatal_error_number([&] { run({}); }), 76);
  // The path is already set when opening fails, so the exit routine can name the file that was
  // looked for.
  EXPECT_EQ(program.index_path(), "data/KARVENT.KEY");
}

TEST_F(ProgramRun, FatalErrorExitShowsTheNumberAndTestsForTheIndex) {
  // With an empty directory the index path is the bare file name, as when the configuration could
  // not be read.
  program.current_data_directory = "";
  EXPECT_EQ(fatal_error_exit(program, FatalError(53)), 53);
  EXPECT_EQ(screen.row_trimmed(5), "The program got an error code of:  53");
  EXPECT_EQ(screen.row_text(5).substr(34, 5), " 53  ");
  EXPECT_EQ(screen.row_trimmed(6), "CHECK your karvent.cfg file to make sure all the paths etc");
  EXPECT_EQ(screen.row_trimmed(7), "are correct");
  // The cursor is left where the output of the index test would start, below the three rows of
  // text.
  EXPECT_EQ(screen.cursor_row(), 10);
  EXPECT_EQ(shell.commands, std::vector<std::string>{"IF NOT EXIST KARVENT.KEY ECHO KARVENT.KEY .......WAS NOT FOUND"});
}

TEST_F(ProgramRun, FatalErrorExitLeavesOutATestTooLongForTheInterpreter) {
  const std::string dir_of_32 = std::string(31, 'd') + "/";  // index path of 43 characters
  program.current_data_directory = dir_of_32;
  // The path appears twice in the command: 13 + 43 + 6 + 43 + 21 = 126.
  EXPECT_EQ(index_existence_test(program.index_path()).size(), 126u);
  fatal_error_exit(program, FatalError(76));
  EXPECT_TRUE(shell.commands.empty());
  // One character less in the path takes two off the command, so lengths go from 126 straight to
  // 124 and these two cases stand on either side of the limit.
  program.current_data_directory = dir_of_32.substr(1);  // 42 characters: 124, still run
  fatal_error_exit(program, FatalError(76));
  EXPECT_EQ(shell.commands.size(), 1u);
}

}  // namespace
}  // namespace karvent
