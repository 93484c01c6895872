// SPDX-License-Identifier: MIT
// Running a shell command text: the platform's half of it.
//
// The texts are composed in code page 437 and handed to the command
// interpreter as argv {interpreter, "/C", text}, or with no argument at all
// for an empty text, which starts the interpreter for interactive use. The
// runner waits for the interpreter and gives back how it ended; the command
// sequences look at that only where a failed store or copy would lose a text.
#pragma once

#include <string>

namespace karvent {

// The most a command text may hold: the room that the DOS command tail left.
constexpr size_t kLongestCommandText = 124;

class ShellRunner {
 public:
  virtual ~ShellRunner() = default;
  // The exit status of the command text: 0 when it worked, the
  // interpreter's own status otherwise (karvent-cmd gives its built-in's
  // result, as a DOS errorlevel, or the status of what it handed to sh), and
  // 128 + the signal number when a signal ended it.
  virtual int run(const std::string& text) = 0;
  // The same, with the interpreter's working directory set to `directory`
  // (the catalogue's own stays as it is): the text's relative names are
  // then names in that directory. A directory that cannot be entered fails
  // the start as an interpreter that cannot be started does.
  virtual int run_in(const std::string& directory, const std::string& text) = 0;
};

// Starts the interpreter as a child process (base/child_process.h). While
// the child runs the program ignores SIGINT and SIGQUIT, so Ctrl+C stops
// the child and not the catalogue; the child gets the default dispositions. Started while the
// catalogue is in the background of its terminal (asked to end while
// stopped), the child gets /dev/null in place of that terminal (see
// ChildStreams::kOffABackgroundTerminal). A spawn that fails
// throws FatalError 7 (memory) or 5 (any other reason), naming the
// interpreter and the system's reason.
class PosixShellRunner : public ShellRunner {
 public:
  explicit PosixShellRunner(std::string interpreter) : interpreter_(std::move(interpreter)) {}
  int run(const std::string& text) override;
  int run_in(const std::string& directory, const std::string& text) override;

 private:
  std::string interpreter_;
};

// COMSPEC when it is set, otherwise karvent-cmd beside the running program.
std::string find_interpreter();

// Empty when the interpreter can be started: COMSPEC is set (it is the
// user's to name), or karvent-cmd is beside the program and may be run.
// Otherwise the line that says to install it, before the catalogue starts
// and not at the first command that needs it.
std::string missing_interpreter_problem();

}  // namespace karvent
