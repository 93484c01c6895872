// Starting a child program and waiting for it, as system() does: while the
// child runs, Ctrl+C and Ctrl+\ are the child's business and not the
// parent's, and the child starts with every signal at its default, whatever
// its parent ignores. Both the catalogue and karvent-cmd start their
// children this way.
#pragma once

#include <string>
#include <vector>

namespace karvent {

struct ChildOutcome {
  int spawn_error = 0;  // the errno of a start that failed; 0 when the child ran
  int wait_status = 0;  // as waitpid gives it
};

// arguments[0] names the program, looked up on PATH when it holds no slash.
ChildOutcome run_child(std::vector<std::string> arguments);

// The exit status as a shell reports it: the child's own, or 128 + the
// signal that ended it.
int exit_status_of(int wait_status);

}  // namespace karvent
