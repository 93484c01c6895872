// SPDX-License-Identifier: MIT
// Every fatal error says what to do: rows 5 to 10 of the error screen stay
// as they have always been, and from row 12 one or two plain lines name the
// cause and the fix.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/program.h"
#include "app/program_run.h"
#include "base/fatal_error.h"
#include "support/lock_holder.h"
#include "support/recording_shell_runner.h"
#include "support/screen_model.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

// Checks what a failed start-up leaves on the screen. Each row of a table prepares one broken
// working directory. The parameterised test runs the program there, catches the fatal error and
// hands it to the exit routine, then reads back the returned number, the screen rows and the
// recorded shell command. Two further tests cover a path far longer than a row and a shell that
// throws while the exit is already handling an error. The order is fixed: prepare, take the lock
// if wanted, start, then exit, because the rows exist only after the exit has drawn them.
std::string config_with_directory(const std::string& directory, const std::string& line_end = "\r\n") {
  std::string bytes;
  for (const char* line : {"editor", "viewer", "unzip -o -qq", "zip -q", "", ""}) bytes += std::string(line) + line_end;
  bytes += directory + line_end;
  for (int k = 8; k <= 11; ++k) bytes += line_end;
  return bytes;
}

struct AdviceCase {
  std::string name;
  // Called from the test body, after the fixture has entered its temporary directory, so relative
  // paths are right here.
  std::function<void()> prepare;  // in a working directory holding data/
  int error;
  std::string index_test_path;  // the index path the test on row 10 names
  // The advice rows from row 12; "%CWD%" stands for the working directory
  // and "%PID%" for the holder of a lock.
  std::vector<std::string> advice;
  // Only the last case sets this, through the trailing true in its initialiser.
  bool lock = false;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name when a
// test fails.
void PrintTo(const AdviceCase& c, std::ostream* out) { *out << c.name; }

std::vector<AdviceCase> advice_cases() {
  return {
      {"NoConfigurationFile",
       [] {},
       53,
       "KARVENT.KEY",
       {"There is no KARVENT.CFG in %CWD%.",
        "Make one with  karvent --init,  or convert a DOS one with  karvent --from-dos."}},
      {"LineFeedsOnly",
       [] { write_file("KARVENT.CFG", config_with_directory("data/", "\n")); },
       62,
       "KARVENT.KEY",
       {"KARVENT.CFG has 1 line; it needs eleven, each ending in CR LF.",
        "Its lines end in LF only; convert them:  sed -i 's/$/\\r/' KARVENT.CFG"}},
      {"TenLines",
       [] {
         std::string bytes = config_with_directory("data/");
         bytes.erase(bytes.size() - 2);  // the eleventh line's end
         bytes.erase(bytes.rfind("\r\n") + 2);
         write_file("KARVENT.CFG", bytes);
       },
       62,
       "KARVENT.KEY",
       {"KARVENT.CFG has 10 lines; it needs eleven, each ending in CR LF."}},
      {"ALineTooLong",
       [] { write_file("KARVENT.CFG", std::string(70000, 'x') + "\r\n"); },
       14,
       "KARVENT.KEY",
       {"Line 1 of KARVENT.CFG is over 65536 characters long: not a configuration.",
        "Correct KARVENT.CFG: it must be a text file of eleven short lines."}},
      {"ConfigurationIsADirectory",
       [] { std::filesystem::create_directory("KARVENT.CFG"); },
       75,
       "KARVENT.KEY",
       {"Cannot read KARVENT.CFG: Is a directory."}},
      {"MissingDataDirectory",
       [] { write_file("KARVENT.CFG", config_with_directory("notes/")); },
       76,
       "notes/KARVENT.KEY",
       {"No such directory: notes/ (line 7 of KARVENT.CFG)", "Create it (mkdir -p 'notes/') or correct line 7."}},
      {"DataDirectoryIsAFile",
       [] {
         write_file("notes", "");
         write_file("KARVENT.CFG", config_with_directory("notes/"));
       },
       76,
       "notes/KARVENT.KEY",
       {"Not a directory: notes/ (line 7 of KARVENT.CFG)", "Correct line 7; a data directory ends in \"/\"."}},
      {"DosPath",
       [] { write_file("KARVENT.CFG", config_with_directory("C:\\KARVENT\\")); },
       76,
       "C:\\KARVENT\\KARVENT.KEY",
       {"Line 7 of KARVENT.CFG is a DOS path: C:\\KARVENT\\",
        "If this catalogue was copied from DOS, run  karvent --from-dos  here."}},
      {"ShellExpansion",
       [] { write_file("KARVENT.CFG", config_with_directory("$HOME/")); },
       64,
       "KARVENT.KEY",
       {"Line 7 of KARVENT.CFG holds $, ` or \": $HOME/",
        "A command line would expand them; rename the directory and correct line 7."}},
      {"LockedIndex",
       [] { write_file("KARVENT.CFG", config_with_directory("data/")); },
       70,
       "data/KARVENT.KEY",
       {"data/KARVENT.KEY is in use by another karvent (process %PID%).",
        "Quit that catalogue first: only one at a time may use a data directory."},
       true},
  };
}

// Replaces the first occurrence of each mark, which is enough because no advice line holds the
// same mark twice. A line without marks comes back unchanged.
std::string filled_in(std::string line, const std::string& cwd, pid_t holder) {
  for (const auto& [mark, text] :
       {std::pair<std::string, std::string>{"%CWD%", cwd}, {"%PID%", std::to_string(holder)}}) {
    if (const size_t at = line.find(mark); at != std::string::npos) line.replace(at, mark.size(), text);
  }
  return line;
}

// Members are built in the order they are declared, so screen and shell must stay above program,
// which is constructed from them. The constructor body runs after that, and the program reads
// nothing from the directory until run_program is called.
class FatalAdvice : public ::testing::TestWithParam<AdviceCase> {
 protected:
  FatalAdvice() {
    dir.enter();
    std::filesystem::create_directory("data");
  }
  TempDir dir;
  ScreenModel screen;
  RecordingShellRunner shell;
  Program program{screen, shell};
};

TEST_P(FatalAdvice, KeepsRowsFiveToTenAndAddsTheCauseAndTheFix) {
  const AdviceCase& c = GetParam();
  c.prepare();
  // The optional lives to the end of the test, so the other process is still there while the
  // program starts and while its number is compared with the screen.
  std::optional<LockingProcess> holder;
  if (c.lock) holder.emplace("data/KARVENT.KEY");
  std::optional<FatalError> failure;
  try {
    run_program(program);
  } catch (const FatalError& error) {
    // The error is copied out because the exit routine is called after the handler has ended.
    failure = error;
  } catch (const EndOfInput&) {
  }
  // Must stop the test here, since the next line dereferences the optional. A start that reached a
  // prompt and ran out of replies also ends up here, with nothing caught.
  ASSERT_TRUE(failure.has_value()) << "start-up did not fail";
  EXPECT_EQ(fatal_error_exit(program, *failure), c.error);

  EXPECT_EQ(screen.row_trimmed(5), "The program got an error code of:  " + std::to_string(c.error));
  EXPECT_EQ(screen.row_trimmed(6), "CHECK your karvent.cfg file to make sure all the paths etc");
  EXPECT_EQ(screen.row_trimmed(7), "are correct");
  for (const int row : {8, 9, 10, 11}) EXPECT_EQ(screen.row_trimmed(row), "") << "row " << row;
  // Comparing the whole list also proves that the exit ran exactly one command.
  EXPECT_EQ(shell.commands, std::vector<std::string>{"IF NOT EXIST " + c.index_test_path + " ECHO " +
                                                     c.index_test_path + " .......WAS NOT FOUND"});
  const pid_t holder_pid = holder ? holder->pid() : 0;
  for (size_t k = 0; k < c.advice.size(); ++k) {
    const std::string expected = filled_in(c.advice[k], dir.path().string(), holder_pid);
    // The working directory is part of one line: "There is no KARVENT.CFG in " and the full stop
    // take 28 characters, which leaves 52 for the path. A longer temporary path fails here with a
    // clear message instead of as a puzzling mismatch.
    ASSERT_LE(expected.size(), 80u) << "the advice must fit its row: " << expected;
    EXPECT_EQ(screen.row_trimmed(12 + static_cast<int>(k)), expected);
  }
  // The row after the last advice line must be blank: row 13 after one line, row 14 after two.
  // This catches advice the table does not list.
  EXPECT_EQ(screen.row_trimmed(12 + static_cast<int>(c.advice.size())), "");
}

// The case name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Causes, FatalAdvice, ::testing::ValuesIn(advice_cases()),
                         [](const ::testing::TestParamInfo<AdviceCase>& info) { return info.param.name; });

// A data directory thousands of characters long: the cause and the fix are
// fitted to their rows, the path shortened from the front, so the screen
// never scrolls its error line off the top.
TEST_F(FatalAdvice, AVeryLongDataDirectoryIsShortenedOnItsRows) {
  std::string directory;
  for (int k = 0; k < 40; ++k) directory += std::string(99, 'n') + "/";
  write_file("KARVENT.CFG", config_with_directory(directory));
  std::optional<FatalError> failure;
  try {
    run_program(program);
  } catch (const FatalError& error) {
    failure = error;
  }
  ASSERT_TRUE(failure.has_value()) << "start-up did not fail";
  EXPECT_EQ(fatal_error_exit(program, *failure), 76);

  EXPECT_EQ(screen.row_trimmed(5), "The program got an error code of:  76");
  EXPECT_EQ(screen.row_trimmed(10), "");  // the index test is too long for the interpreter
  // The row is filled exactly: 19 characters of text, 3 dots, the last 34 of the path and 24 of
  // the closing part make 80.
  EXPECT_EQ(screen.row_text(12),
            "No such directory: ..." + directory.substr(directory.size() - 34) + " (line 7 of KARVENT.CFG)");
  // Here 21 characters, 3 dots, 35 of the path and 21 more make 80, so one more character of the
  // path fits than on the row above.
  EXPECT_EQ(screen.row_trimmed(13),
            "Create it (mkdir -p '..." + directory.substr(directory.size() - 35) + "') or correct line 7.");
  EXPECT_EQ(screen.row_trimmed(14), "");
}

// An interpreter that cannot start fails the index test too; the exit goes
// on with the first error's number and says the test was left out.
class FailingInterpreter : public ShellRunner {
 public:
  int run(const std::string&) override { throw FatalError(error_number::kCannotStartInterpreter, {"first"}); }
  int run_in(const std::string&, const std::string& text) override { return run(text); }
};

// Calls the exit directly, without a start. The shell's own error must neither escape, nor replace
// the 53, nor put its text "first" on row 12.
TEST(FatalErrorExit, NeverFailsItself) {
  TempDir dir;
  dir.enter();
  ScreenModel screen;
  FailingInterpreter shell;
  Program program{screen, shell};
  EXPECT_EQ(fatal_error_exit(program, FatalError(53, {"There is no KARVENT.CFG here."})), 53);
  EXPECT_EQ(screen.row_trimmed(5), "The program got an error code of:  53");
  EXPECT_EQ(screen.row_trimmed(10), "The index test was not run: the command interpreter cannot be started.");
  EXPECT_EQ(screen.row_trimmed(12), "There is no KARVENT.CFG here.");
}

}  // namespace
}  // namespace karvent
