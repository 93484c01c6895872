// SPDX-License-Identifier: MIT
// The one way both programs start a child program: what it runs, with which
// standard streams and in which working directory (a ChildCommand), started
// and waited for in two steps (ChildProcess) or in one (run_child), or put
// in place of this process (exec_in_place).
//
// Every child starts with every signal at its default disposition and none
// blocked, whatever this process ignores or blocks, as a shell gives them:
// Ctrl+C stops an editor even when the catalogue was started with SIGINT
// ignored. A shell text is the command {"/bin/sh", "-c", text}.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace karvent {

enum class ChildInput {
  kInherited,
  kNull,  // /dev/null: a child that asks for a reply reads the end of its input
};

enum class ChildOutput {
  kInherited,
  kNull,
  kPipe,  // read by this process through ChildProcess::output()
};

// What becomes of the standard streams that are inherited.
enum class ChildStreams {
  kInherited,  // the parent's, as they are
  // The parent's, but for those that are its controlling terminal while the
  // parent is in the background of it (the shell has it: a stopped job
  // killed and ending, or one continued with bg) or that terminal was hung
  // up: those are /dev/null. A child reading the terminal from the
  // background, or writing to it with `stty tostop`, would be stopped by
  // SIGTTIN or SIGTTOU (its parent with it, as they go to the whole process
  // group), for good; its output would land on the shell's screen.
  kOffABackgroundTerminal,
};

// Every member has an initializer, so that a designated initializer may
// leave any of them out.
struct ChildCommand {
  // arguments[0] is the name the program is called by. It names the program
  // too, looked up on PATH when it holds no slash, unless `program` is set.
  std::vector<std::string> arguments{};
  std::string program{};  // the program's path, found by the caller: no PATH lookup
  ChildInput input = ChildInput::kInherited;
  ChildOutput output = ChildOutput::kInherited;
  ChildStreams streams = ChildStreams::kInherited;
  std::string directory{};  // its working directory; empty for this process's
  // While the child runs, the keys that send signals are the child's, as
  // system() leaves them: this process ignores SIGINT and SIGQUIT, so that
  // Ctrl+C and Ctrl+\ stop the child alone, and takes SIGTSTP at its
  // default, so that Ctrl+Z stops it along with the child and `fg`
  // continues both together.
  bool keyboard_signals_to_child = false;
};

struct ChildOutcome {
  int spawn_error = 0;  // the errno of a start that failed; 0 when the child ran
  int wait_status = 0;  // as waitpid gives it
  int wait_error = 0;   // the errno where the child could not be waited for: how it ended is unknown
};

// A child started, and later waited for; its output is read in between
// where the command pipes it.
class ChildProcess {
 public:
  explicit ChildProcess(ChildCommand command) : command_(std::move(command)) {}
  // A child started and not finished is sent SIGTERM and waited for, after
  // its pipe is closed.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // 0 when the child runs, otherwise the errno of the start that failed. A
  // pipe that cannot be made throws FatalError, as a file would.
  int start();
  // The read end of the pipe from its standard output; -1 for none.
  int output() const { return output_; }
  // Closes the pipe's read end, waits for the child to end and gives this
  // process its keyboard's signals back.
  ChildOutcome finish();

 private:
  void take_keyboard_signals();
  void give_back_keyboard_signals();

  ChildCommand command_;
  pid_t pid_ = -1;
  int output_ = -1;
  bool keyboard_taken_ = false;
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_quit_ {};
  struct sigaction saved_suspend_ {};
};

// Starts the command and waits for its end.
ChildOutcome run_child(ChildCommand command);

// Becomes the command in place of this process, its signals set as a child
// of this process would get them; nothing is left to wait for it. Returns
// only when that failed, with the errno; this process may then be in the
// command's directory, its signals at their defaults. Its output cannot be
// a pipe.
int exec_in_place(const ChildCommand& command);

// The exit status as a shell reports it: the child's own, or 128 + the
// signal that ended it.
int exit_status_of(int wait_status);

}  // namespace karvent
