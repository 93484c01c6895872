// SPDX-License-Identifier: MIT
#include "cmd/shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/child_process.h"

namespace karvent::cmd {

using karvent::ChildOutcome;
using karvent::exit_status_of;
using karvent::run_child;

int run_sh_and_wait(const std::string& text, std::ostream& err) {
  const ChildOutcome outcome = run_child({"/bin/sh", "-c", text});
  if (outcome.spawn_error != 0) {
    err << "karvent-cmd: cannot run /bin/sh: " << std::strerror(outcome.spawn_error) << '\n';
    return 127;
  }
  return exit_status_of(outcome.wait_status);
}

void set_signals_as_for_a_child() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number == SIGKILL || signal_number == SIGSTOP) continue;
    std::signal(signal_number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

int become_sh(const std::string& text, std::ostream& err) {
  set_signals_as_for_a_child();
  ::execl("/bin/sh", "sh", "-c", text.c_str(), static_cast<char*>(nullptr));
  err << "karvent-cmd: cannot run /bin/sh: " << std::strerror(errno) << '\n';
  return 127;
}

}  // namespace karvent::cmd
