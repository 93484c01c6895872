// SPDX-License-Identifier: MIT
#include "cmd/shell.h"

#include <cstring>

#include "base/child_process.h"

namespace karvent::cmd {

namespace {

constexpr const char* kShell = "/bin/sh";
constexpr const char* kNameForShell = "karvent-cmd";

}  // namespace

int run_sh_and_wait(const std::string& text, Output& err) {
  const ChildOutcome outcome =
      run_child({.arguments = {kNameForShell, "-c", text}, .program = kShell, .keyboard_signals_to_child = true});
  // Tests whether the child could be started at all; a text that ran and failed has spawn_error 0,
  // and its status comes from wait_status below.
  if (outcome.spawn_error != 0) {
    err << "karvent-cmd: cannot run /bin/sh: " << std::strerror(outcome.spawn_error) << '\n';
    return 127;
  }
  return exit_status_of(outcome.wait_status);
}

int become_sh(const std::string& text, Output& err) {
  // A successful exec never comes back, so reaching the next line already means failure and the
  // error needs no test.
  const int error = exec_in_place({.arguments = {kNameForShell, "-c", text}, .program = kShell});
  err << "karvent-cmd: cannot run /bin/sh: " << std::strerror(error) << '\n';
  return 127;
}

}  // namespace karvent::cmd
