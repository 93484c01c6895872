#include "cmd/shell.h"

#include <sys/wait.h>

#include <cstring>

#include "app/child_process.h"

namespace karvent::cmd {

using karvent::ChildOutcome;
using karvent::run_child;

namespace {

int exit_code_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 127;
}

}  // namespace

int run_shell(const std::string& text, std::ostream& err) {
  const ChildOutcome outcome = run_child({"/bin/sh", "-c", text});
  if (outcome.spawn_error != 0) {
    err << "karvent-cmd: cannot run /bin/sh: " << std::strerror(outcome.spawn_error) << '\n';
    return 127;
  }
  return exit_code_of(outcome.wait_status);
}

}  // namespace karvent::cmd
