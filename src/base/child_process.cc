// SPDX-License-Identifier: MIT
#include "base/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "base/fatal_error.h"

extern char** environ;

namespace karvent {
namespace {

// The argument list as exec takes it, ended by a null pointer; it points
// into `arguments`, which it must not outlive.
std::vector<char*> argument_pointers(const std::vector<std::string>& arguments) {
  std::vector<char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// A terminal this process may not use now: its controlling terminal while
// the process is in its background, or one hung up. A terminal that is not
// the controlling one (ENOTTY) stops no one.
bool is_a_terminal_not_ours_now(int fd) {
  if (!isatty(fd)) return false;
  const pid_t foreground = tcgetpgrp(fd);
  return foreground >= 0 ? foreground != getpgrp() : errno != ENOTTY;
}

// What the child's standard streams and working directory become, in the
// order it is done: each stream in turn /dev/null or a copy of another
// descriptor, then the directory.
class ChildSetup {
 public:
  ChildSetup(const ChildCommand& command, int pipe_write_end) : directory_(command.directory) {
    if (command.input == ChildInput::kNull) streams_.push_back({STDIN_FILENO, kDevNull});
    if (command.output == ChildOutput::kNull) streams_.push_back({STDOUT_FILENO, kDevNull});
    if (command.output == ChildOutput::kPipe && pipe_write_end >= 0)
      streams_.push_back({STDOUT_FILENO, pipe_write_end});
    if (command.streams != ChildStreams::kOffABackgroundTerminal) return;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      if (!is_set(fd) && is_a_terminal_not_ours_now(fd)) streams_.push_back({fd, kDevNull});
    }
  }

  bool changes_nothing() const { return streams_.empty() && directory_.empty(); }

  // For posix_spawn, which does it in the child.
  void add_to(posix_spawn_file_actions_t& actions) const {
    for (const Stream& stream : streams_) {
      if (stream.from == kDevNull) {
        posix_spawn_file_actions_addopen(&actions, stream.fd, "/dev/null", open_flags(stream.fd), 0);
      } else {
        posix_spawn_file_actions_adddup2(&actions, stream.from, stream.fd);
      }
    }
    if (!directory_.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory_.c_str());
  }

  // In this process, before it becomes the program: 0, or the errno.
  int apply_here() const {
    for (const Stream& stream : streams_) {
      const int from = stream.from == kDevNull ? ::open("/dev/null", open_flags(stream.fd) | O_CLOEXEC) : stream.from;
      if (from < 0 || ::dup2(from, stream.fd) < 0) return errno;
      if (stream.from == kDevNull) ::close(from);
    }
    if (!directory_.empty() && ::chdir(directory_.c_str()) != 0) return errno;
    return 0;
  }

 private:
  static constexpr int kDevNull = -1;
  struct Stream {
    int fd;
    int from;  // the descriptor it becomes a copy of, or kDevNull
  };

  static int open_flags(int fd) { return fd == STDIN_FILENO ? O_RDONLY : O_WRONLY; }
  bool is_set(int fd) const {
    for (const Stream& stream : streams_) {
      if (stream.fd == fd) return true;
    }
    return false;
  }

  std::vector<Stream> streams_;
  std::string directory_;
};

class SpawnFileActions {
 public:
  explicit SpawnFileActions(const ChildSetup& setup) : used_(!setup.changes_nothing()) {
    if (!used_) return;
    posix_spawn_file_actions_init(&actions_);
    setup.add_to(actions_);
  }
  ~SpawnFileActions() {
    if (used_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  // Null where the child changes nothing.
  const posix_spawn_file_actions_t* get() const { return used_ ? &actions_ : nullptr; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool used_;
};

// posix_spawn attributes that start a child with every signal at its
// default disposition and none blocked, whatever this process has set.
class DefaultSignalsAttributes {
 public:
  DefaultSignalsAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~DefaultSignalsAttributes() { posix_spawnattr_destroy(&attributes_); }
  DefaultSignalsAttributes(const DefaultSignalsAttributes&) = delete;
  DefaultSignalsAttributes& operator=(const DefaultSignalsAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// The signals this process ignores, one bit for each (signal n is bit
// n - 1), as the kernel lists them; all of them where it cannot tell.
std::uint64_t ignored_signals() {
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kAll;
  char buffer[4096];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0) return kAll;
  const std::string_view status(buffer, static_cast<std::size_t>(got));
  constexpr std::string_view kLine = "\nSigIgn:\t";
  const std::size_t at = status.find(kLine);
  std::uint64_t ignored = kAll;
  if (at == std::string_view::npos ||
      std::from_chars(status.data() + at + kLine.size(), status.data() + status.size(), ignored, 16).ec !=
          std::errc()) {
    return kAll;
  }
  return ignored;
}

// What exec keeps of this process's signals is what a child must not get:
// the signals ignored (a handler is reset by exec itself) and the mask. The
// kernel lists the ignored ones, so only they are set back: one read in
// place of a call for each of the 64. (Where system calls are as dear as
// on a virtual machine, the read takes about as long as the calls did.)
void set_signals_as_for_a_child() {
  const std::uint64_t ignored = ignored_signals();
  struct sigaction to_default {};
  to_default.sa_handler = SIG_DFL;
  sigemptyset(&to_default.sa_mask);
  static_assert(NSIG - 1 <= 64, "one bit for each signal");
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number == SIGKILL || signal_number == SIGSTOP) continue;
    if ((ignored >> (signal_number - 1) & 1) != 0) sigaction(signal_number, &to_default, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void set_disposition(int signal_number, void (*disposition)(int), struct sigaction& saved) {
  struct sigaction action {};
  action.sa_handler = disposition;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, &saved);
}

// A stop signal only notes its request; the child is waited for all the same.
int wait_for(pid_t pid, int& wait_status) {
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (output_ >= 0) ::close(output_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int wait_status = 0;
    wait_for(pid_, wait_status);
  }
  give_back_keyboard_signals();
}

int ChildProcess::start() {
  int pipe_ends[2] = {-1, -1};
  if (command_.output == ChildOutput::kPipe) {
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw_for_errno(errno, "start", command_.arguments.front());
    // A larger pipe lets the child write on while this process works on
    // what it read, with fewer turns between the two; where the system
    // refuses, the usual one.
    ::fcntl(pipe_ends[1], F_SETPIPE_SZ, 1 << 20);
  }
  const std::vector<char*> argv = argument_pointers(command_.arguments);
  if (command_.keyboard_signals_to_child) take_keyboard_signals();
  const DefaultSignalsAttributes attributes;
  const SpawnFileActions actions{ChildSetup{command_, pipe_ends[1]}};
  const int error =
      command_.program.empty()
          ? posix_spawnp(&pid_, argv[0], actions.get(), attributes.get(), argv.data(), environ)
          : posix_spawn(&pid_, command_.program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
  if (error != 0) {
    if (pipe_ends[0] >= 0) ::close(pipe_ends[0]);
    pid_ = -1;
    give_back_keyboard_signals();
    return error;
  }
  output_ = pipe_ends[0];
  return 0;
}

ChildOutcome ChildProcess::finish() {
  if (output_ >= 0) ::close(output_);
  output_ = -1;
  ChildOutcome outcome;
  outcome.wait_error = pid_ > 0 ? wait_for(pid_, outcome.wait_status) : ECHILD;
  pid_ = -1;
  give_back_keyboard_signals();
  return outcome;
}

void ChildProcess::take_keyboard_signals() {
  set_disposition(SIGINT, SIG_IGN, saved_interrupt_);
  set_disposition(SIGQUIT, SIG_IGN, saved_quit_);
  set_disposition(SIGTSTP, SIG_DFL, saved_suspend_);
  keyboard_taken_ = true;
}

void ChildProcess::give_back_keyboard_signals() {
  if (!keyboard_taken_) return;
  sigaction(SIGINT, &saved_interrupt_, nullptr);
  sigaction(SIGQUIT, &saved_quit_, nullptr);
  sigaction(SIGTSTP, &saved_suspend_, nullptr);
  keyboard_taken_ = false;
}

ChildOutcome run_child(ChildCommand command) {
  ChildProcess child(std::move(command));
  ChildOutcome outcome;
  outcome.spawn_error = child.start();
  if (outcome.spawn_error != 0) return outcome;
  return child.finish();
}

int exec_in_place(const ChildCommand& command) {
  if (const int error = ChildSetup{command, -1}.apply_here(); error != 0) return error;
  const std::vector<char*> argv = argument_pointers(command.arguments);
  set_signals_as_for_a_child();
  if (command.program.empty()) {
    ::execvp(argv[0], argv.data());
  } else {
    ::execv(command.program.c_str(), argv.data());
  }
  return errno;
}

int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 127;
}

}  // namespace karvent
