// SPDX-License-Identifier: MIT
// The manners of the real programs where a script, a packager or a new
// user meets them: the short options and a failed write of their text, a
// terminal that cannot move the cursor, the fatal error's line on standard
// error, a karvent without its karvent-cmd, and the default editor and
// viewer lines run by the real karvent-cmd and sh.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "catalogue/config_file.h"
#include "support/pseudo_terminal.h"
#include "support/real_catalogue.h"

extern char** environ;

namespace karvent {
namespace {

namespace fs = std::filesystem;

struct Ran {
  ProcessEnd end;
  std::string out;
  std::string err;
};

// Runs a shell command line with its two outputs collected in files.
Ran run_collected(const TempDir& io, const std::string& command) {
  const std::string out = (io.path() / "stdout").string();
  const std::string err = (io.path() / "stderr").string();
  Ran ran;
  ran.end = run_through_shell(command + " < /dev/null > " + shell_quoted(out) + " 2> " + shell_quoted(err));
  ran.out = read_file(out);
  ran.err = read_file(err);
  return ran;
}

// ---- the options ------------------------------------------------------------

struct ShortOptionCase {
  const char* program;
  const char* option;
  std::string out;
};

TEST(ShortOptions, StandForTheLongOnesOnStandardOutputWithStatusZero) {
  TempDir io;
  const ShortOptionCase cases[] = {
      {KARVENT_PATH, "-h", usage_text()},
      {KARVENT_PATH, "-V", version_text()},
      {KARVENT_CMD_PATH, "-V", "karvent-cmd " KARVENT_VERSION "\n"},
  };
  for (const ShortOptionCase& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.option);
    const Ran ran = run_collected(io, shell_quoted(c.program) + " " + c.option);
    EXPECT_EQ(ran.end.exit_status, 0);
    EXPECT_EQ(ran.out, c.out);
    EXPECT_EQ(ran.err, "");
  }
}

// `--version > /dev/full` must not tell a script that it printed the version.
TEST(ShortOptions, AHelpOrVersionThatCannotBeWrittenEndsWithStatusOne) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir io;
  for (const char* program : {KARVENT_PATH, KARVENT_CMD_PATH}) {
    for (const char* option : {"--help", "-h", "--version", "-V"}) {
      SCOPED_TRACE(std::string(program) + " " + option);
      const std::string err = (io.path() / "stderr").string();
      const ProcessEnd end =
          run_through_shell(shell_quoted(program) + " " + option + " > /dev/full 2> " + shell_quoted(err));
      EXPECT_EQ(end.exit_status, 1);
      EXPECT_NE(read_file(err).find("standard output could not be written"), std::string::npos) << read_file(err);
    }
  }
}

// ---- on a terminal ----------------------------------------------------------

// The real catalogue with its standard output on a pseudo-terminal, its
// standard error on the same terminal or in a file, input from /dev/null and
// TERM as given (unset for nullopt).
struct OnTerminal {
  ProcessEnd end;
  std::string screen;  // every byte sent to the terminal
  std::string err;     // standard error, where it was a file
};

OnTerminal run_on_terminal(const fs::path& directory, const std::optional<std::string>& term, bool err_to_file,
                           const std::string& program = KARVENT_PATH) {
  PseudoTerminal pty;
  TempDir io;
  const std::string err_path = (io.path() / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pty.terminal, STDOUT_FILENO);
  if (err_to_file) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  } else {
    posix_spawn_file_actions_adddup2(&actions, pty.terminal, STDERR_FILENO);
  }
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (!text.starts_with("TERM=") && !text.starts_with("COMSPEC=")) environment.push_back(text);
  }
  if (term) environment.push_back("TERM=" + *term);
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string program_copy = program;
  char* argv[] = {program_copy.data(), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  OnTerminal ran;
  if (spawned != 0) return ran;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) ran.end.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ran.end.signal = WTERMSIG(status);
  ran.screen = pty.drain();
  if (err_to_file) ran.err = read_file(err_path);
  return ran;
}

class DumbTerminal : public ::testing::TestWithParam<std::optional<std::string>> {};

// Not an escape sequence reaches a terminal that would print it as it is;
// the message says what is needed in lines that fit its 80 columns (the
// last column wraps at once on some), and nothing is read or written.
TEST_P(DumbTerminal, IsRefusedWithAMessageAndNoEscapeSequence) {
  TempDir work;
  const OnTerminal ran = run_on_terminal(work.path(), GetParam(), false);
  EXPECT_EQ(ran.end.exit_status, 1);
  EXPECT_EQ(ran.screen.find('\x1b'), std::string::npos) << ran.screen;
  EXPECT_NE(ran.screen.find("karvent needs a terminal that can move the cursor"), std::string::npos) << ran.screen;
  std::istringstream lines(ran.screen);
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with('\r')) line.pop_back();
    EXPECT_LT(line.size(), 80u) << line;
  }
  EXPECT_TRUE(fs::is_empty(work.path()));
}

INSTANTIATE_TEST_SUITE_P(Terms, DumbTerminal,
                         ::testing::Values(std::optional<std::string>("dumb"), std::optional<std::string>("glasstty"),
                                           std::optional<std::string>(""), std::optional<std::string>()),
                         [](const auto& info) {
                           if (!info.param) return std::string("Unset");
                           return info.param->empty() ? std::string("Empty") : *info.param;
                         });

// A failure with standard error in a log: the log gets one plain line; the
// screen keeps the whole text. With standard error on the screen's own
// terminal, the line would only be written over that text, so it is not.
TEST(FatalErrorLine, GoesToAStandardErrorThatIsNotTheScreen) {
  TempDir work;  // no KARVENT.CFG: error 53
  const OnTerminal logged = run_on_terminal(work.path(), "xterm", true);
  EXPECT_EQ(logged.end.exit_status, 53);
  EXPECT_NE(logged.screen.find("The program got an error code of:  53 "), std::string::npos) << logged.screen;
  EXPECT_TRUE(logged.err.starts_with("karvent: error code 53: ")) << logged.err;
  EXPECT_EQ(logged.err.find('\x1b'), std::string::npos) << logged.err;
  EXPECT_EQ(std::count(logged.err.begin(), logged.err.end(), '\n'), 1) << logged.err;
  EXPECT_TRUE(logged.err.ends_with("\n"));

  const OnTerminal on_screen = run_on_terminal(work.path(), "xterm", false);
  EXPECT_EQ(on_screen.end.exit_status, 53);
  EXPECT_EQ(on_screen.screen.find("karvent: error code"), std::string::npos) << on_screen.screen;
}

// ---- karvent without karvent-cmd --------------------------------------------

TEST(MissingInterpreter, IsToldAtStartNotAtTheFirstCommand) {
  TempDir alone;
  const fs::path karvent = alone.path() / "karvent";
  fs::copy_file(KARVENT_PATH, karvent);
  fs::permissions(karvent, fs::perms::owner_all);
  TempDir io;
  const Ran ran = run_collected(io, "cd " + shell_quoted(alone.path().string()) + " && env -u COMSPEC ./karvent");
  EXPECT_EQ(ran.end.exit_status, 1);
  EXPECT_NE(ran.err.find("install karvent-cmd beside karvent"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find((alone.path() / "karvent-cmd").string()), std::string::npos) << ran.err;
  EXPECT_EQ(ran.out, "");

  // COMSPEC names the interpreter itself: the catalogue starts (and here
  // ends at once, with no KARVENT.CFG).
  const Ran named = run_collected(
      io, "cd " + shell_quoted(alone.path().string()) + " && COMSPEC=" + shell_quoted(KARVENT_CMD_PATH) + " ./karvent");
  EXPECT_EQ(named.end.exit_status, 53);
  EXPECT_EQ(named.err.find("install karvent-cmd"), std::string::npos) << named.err;
}

// ---- the default editor and viewer lines ------------------------------------

// A folder of stand-in programs, each of which notes its name and its
// arguments in `ran`, in folders whose names hold blanks.
class DefaultToolLines : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "bin");
    fs::create_directories(dir.path() / "my tools");
    fs::create_directories(dir.path() / "work");
  }
  void tool(const fs::path& path) const {
    write_file(path, "#!/bin/sh\necho \"" + path.filename().string() + ":$*\" >> " +
                         shell_quoted((dir.path() / "ran").string()) + "\n");
    fs::permissions(path, fs::perms::owner_all);
  }
  fs::path bin(const std::string& name) const { return dir.path() / "bin" / name; }
  fs::path spaced(const std::string& name) const { return dir.path() / "my tools" / name; }
  // The line and the working copy's name, as the catalogue hands them to
  // karvent-cmd; PATH holds only the stand-ins (sh is found by its path).
  std::string run(std::string_view line, const std::string& variables) const {
    const std::string text = std::string(line) + " 12";
    run_through_shell("cd " + shell_quoted((dir.path() / "work").string()) +
                      " && env -i PATH=" + shell_quoted((dir.path() / "bin").string()) + " " + variables + " " +
                      shell_quoted(KARVENT_CMD_PATH) + " /C " + shell_quoted(text) + " > /dev/null 2>&1");
    const std::string ran = read_file(dir.path() / "ran");
    fs::remove(dir.path() / "ran");
    return ran;
  }
  TempDir dir;
};

TEST_F(DefaultToolLines, RunTheVariablesAsTheShellReadsThemThenDebiansAlternatives) {
  for (const char* name : {"editor", "vi", "pager", "less", "nano"}) tool(bin(name));
  tool(spaced("ed"));
  tool(spaced("view"));
  const std::string ed = shell_quoted('"' + spaced("ed").string() + '"');
  const std::string ed_with_switch = shell_quoted('"' + spaced("ed").string() + "\" -w");
  const struct {
    const char* name;
    std::string_view line;
    std::string variables;
    std::string ran;
  } cases[] = {
      {"a quoted EDITOR with blanks", kDefaultEditorLine, "EDITOR=" + ed, "ed:12\n"},
      {"VISUAL before EDITOR, its switch kept", kDefaultEditorLine, "VISUAL=" + ed_with_switch + " EDITOR=nano",
       "ed:-w 12\n"},
      {"an empty VISUAL counts as unset", kDefaultEditorLine, "VISUAL= EDITOR=nano", "nano:12\n"},
      {"neither: Debian's editor", kDefaultEditorLine, "", "editor:12\n"},
      {"a quoted PAGER with blanks", kDefaultViewerLine, "PAGER=" + shell_quoted('"' + spaced("view").string() + '"'),
       "view:12\n"},
      {"no PAGER: Debian's pager", kDefaultViewerLine, "", "pager:12\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.line, c.variables), c.ran) << c.name;

  fs::remove(bin("editor"));
  fs::remove(bin("pager"));
  EXPECT_EQ(run(kDefaultEditorLine, ""), "vi:12\n") << "no editor alternative: vi";
  EXPECT_EQ(run(kDefaultViewerLine, ""), "less:12\n") << "no pager alternative: less";
}

// The longest form of each line, with the number text " 999", is a command
// text the catalogue may hand over.
TEST_F(DefaultToolLines, LeaveRoomForTheWorkingCopysName) {
  EXPECT_LE(kDefaultEditorLine.size() + 4, 124u);
  EXPECT_LE(kDefaultViewerLine.size() + 4, 124u);
}

// The whole way, as a user meets it: E in a new catalogue runs the editor of
// a quoted EDITOR path with blanks, and its text is stored.
TEST(DefaultEditorLine, EditsAndStoresThroughTheCatalogueWithAQuotedPath) {
  if (!tool_installed("zip") || !tool_installed("unzip")) GTEST_SKIP() << "zip and unzip must be installed";
  RealCatalogue catalogue;
  ASSERT_EQ(run_through_shell("cd " + shell_quoted(catalogue.working_directory().string()) + " && " +
                              shell_quoted(KARVENT_PATH) + " --init > /dev/null")
                .exit_status,
            0);
  const fs::path folder = catalogue.outside("my editor");
  fs::create_directories(folder);
  write_file(folder / "ed", "#!/bin/sh\necho typed by my editor > \"$1\"\n");
  fs::permissions(folder / "ed", fs::perms::owner_all);
  const std::string editor = shell_quoted('"' + (folder / "ed").string() + '"');
  const ProcessEnd end = catalogue.run({"n", "e", "5", "y", "Edited", "q"}, "-u VISUAL EDITOR=" + editor);
  EXPECT_EQ(end.exit_status, 0) << catalogue.output();
  TempDir io;
  const Ran member =
      run_collected(io, "unzip -p " + shell_quoted(catalogue.path_of("notes/KARDATA.zip").string()) + " 5");
  EXPECT_EQ(member.out, "typed by my editor\n") << catalogue.output();
}

}  // namespace
}  // namespace karvent
