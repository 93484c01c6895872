// SPDX-License-Identifier: MIT
#include "base/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace karvent {
namespace {

// While the child runs, the keys that send signals are the child's: Ctrl+C
// and Ctrl+\ stop the child alone, and Ctrl+Z stops the parent along with
// it, as system() leaves it, so that `fg` continues both together.
class KeyboardSignalsToChild {
 public:
  KeyboardSignalsToChild() {
    set(SIGINT, SIG_IGN, saved_interrupt_);
    set(SIGQUIT, SIG_IGN, saved_quit_);
    set(SIGTSTP, SIG_DFL, saved_suspend_);
  }
  ~KeyboardSignalsToChild() {
    sigaction(SIGINT, &saved_interrupt_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
    sigaction(SIGTSTP, &saved_suspend_, nullptr);
  }
  KeyboardSignalsToChild(const KeyboardSignalsToChild&) = delete;
  KeyboardSignalsToChild& operator=(const KeyboardSignalsToChild&) = delete;

 private:
  static void set(int signal_number, void (*disposition)(int), struct sigaction& saved) {
    struct sigaction action {};
    action.sa_handler = disposition;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, &saved);
  }

  struct sigaction saved_interrupt_ {};
  struct sigaction saved_quit_ {};
  struct sigaction saved_suspend_ {};
};

// The standard streams that are a terminal this process may not use now:
// its controlling terminal while the process is in its background, or one
// hung up. A terminal that is not the controlling one (ENOTTY) stops no one.
class StreamsOffABackgroundTerminal {
 public:
  explicit StreamsOffABackgroundTerminal(ChildStreams streams) {
    if (streams != ChildStreams::kOffABackgroundTerminal) return;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      if (!isatty(fd)) continue;
      const pid_t foreground = tcgetpgrp(fd);
      const bool usable = foreground >= 0 ? foreground == getpgrp() : errno == ENOTTY;
      if (usable) continue;
      if (!used_ && posix_spawn_file_actions_init(&actions_) != 0) return;
      used_ = true;
      posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
  }
  ~StreamsOffABackgroundTerminal() {
    if (used_) posix_spawn_file_actions_destroy(&actions_);
  }
  StreamsOffABackgroundTerminal(const StreamsOffABackgroundTerminal&) = delete;
  StreamsOffABackgroundTerminal& operator=(const StreamsOffABackgroundTerminal&) = delete;
  // Null where every stream is inherited.
  const posix_spawn_file_actions_t* get() const { return used_ ? &actions_ : nullptr; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool used_ = false;
};

// `program` is null for arguments[0] looked up on PATH.
ChildOutcome spawn_and_wait(const std::string* program, std::vector<std::string>& arguments, ChildStreams streams) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  KeyboardSignalsToChild keyboard_signals_to_child;
  DefaultSignalsAttributes attributes;
  const StreamsOffABackgroundTerminal file_actions(streams);
  ChildOutcome outcome;
  pid_t child = 0;
  outcome.spawn_error =
      program != nullptr
          ? posix_spawn(&child, program->c_str(), file_actions.get(), attributes.get(), argv.data(), environ)
          : posix_spawnp(&child, argv[0], file_actions.get(), attributes.get(), argv.data(), environ);
  if (outcome.spawn_error != 0) return outcome;
  // A stop signal only notes its request; the child is waited for all the same.
  while (waitpid(child, &outcome.wait_status, 0) < 0 && errno == EINTR) {
  }
  return outcome;
}

}  // namespace

DefaultSignalsAttributes::DefaultSignalsAttributes() {
  posix_spawnattr_init(&attributes_);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes_, &all);
  posix_spawnattr_setsigmask(&attributes_, &none);
  posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

DefaultSignalsAttributes::~DefaultSignalsAttributes() { posix_spawnattr_destroy(&attributes_); }

ChildOutcome run_child(std::vector<std::string> arguments, ChildStreams streams) {
  return spawn_and_wait(nullptr, arguments, streams);
}

ChildOutcome run_program_at(const std::string& program, std::vector<std::string> arguments, ChildStreams streams) {
  return spawn_and_wait(&program, arguments, streams);
}

int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 127;
}

}  // namespace karvent
