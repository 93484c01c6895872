// SPDX-License-Identifier: MIT
// Starting a child program and waiting for it, as system() does: while the
// child runs, Ctrl+C and Ctrl+\ are the child's business and not the
// parent's, and the child starts with every signal at its default, whatever
// its parent ignores. Both the catalogue and karvent-cmd start their
// children this way.
#pragma once

#include <spawn.h>

#include <string>
#include <vector>

namespace karvent {

// posix_spawn attributes that start a child with every signal at its
// default disposition and none blocked, whatever this process has set.
class DefaultSignalsAttributes {
 public:
  DefaultSignalsAttributes();
  ~DefaultSignalsAttributes();
  DefaultSignalsAttributes(const DefaultSignalsAttributes&) = delete;
  DefaultSignalsAttributes& operator=(const DefaultSignalsAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

struct ChildOutcome {
  int spawn_error = 0;  // the errno of a start that failed; 0 when the child ran
  int wait_status = 0;  // as waitpid gives it
};

// What the child's standard streams are.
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

// arguments[0] names the program, looked up on PATH when it holds no slash.
ChildOutcome run_child(std::vector<std::string> arguments, ChildStreams streams = ChildStreams::kInherited);

// Starts the program at `program` (no PATH lookup: the caller has found it)
// with `arguments` as its argument list, arguments[0] the name it was
// called by.
ChildOutcome run_program_at(const std::string& program, std::vector<std::string> arguments,
                            ChildStreams streams = ChildStreams::kInherited);

// The exit status as a shell reports it: the child's own, or 128 + the
// signal that ended it.
int exit_status_of(int wait_status);

}  // namespace karvent
