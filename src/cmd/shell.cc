#include "cmd/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace karvent::cmd {

namespace {

// While the child runs, Ctrl+C and Ctrl+\ are the child's business, as with
// system(): the interpreter itself stays to report the child's end.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &saved_interrupt_);
    ::sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;
  ~InterruptsIgnored() {
    ::sigaction(SIGINT, &saved_interrupt_, nullptr);
    ::sigaction(SIGQUIT, &saved_quit_, nullptr);
  }

 private:
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_quit_ {};
};

class DefaultSignalsAttributes {
 public:
  DefaultSignalsAttributes() {
    ::posix_spawnattr_init(&attributes_);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attributes_, &all);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  DefaultSignalsAttributes(const DefaultSignalsAttributes&) = delete;
  DefaultSignalsAttributes& operator=(const DefaultSignalsAttributes&) = delete;
  ~DefaultSignalsAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

int wait_for_exit(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 127;
}

}  // namespace

int run_shell(const std::string& text, std::ostream& err) {
  InterruptsIgnored interrupts_ignored;
  DefaultSignalsAttributes attributes;
  char shell_name[] = "sh";
  char command_switch[] = "-c";
  std::string command = text;
  char* arguments[] = {shell_name, command_switch, command.data(), nullptr};
  pid_t child = 0;
  const int failure = ::posix_spawn(&child, "/bin/sh", nullptr, attributes.get(), arguments, environ);
  if (failure != 0) {
    err << "karvent-cmd: cannot run /bin/sh: " << std::strerror(failure) << '\n';
    return 127;
  }
  return wait_for_exit(child);
}

}  // namespace karvent::cmd
