// SPDX-License-Identifier: MIT
#include "setup/from_dos_tools.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/child_process.h"
#include "base/fatal_error.h"

extern char** environ;

namespace karvent {
namespace {

volatile sig_atomic_t stop_signal = 0;

void note_signal(int signal_number) { stop_signal = signal_number; }

class SpawnSetup {
 public:
  SpawnSetup() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }
  const posix_spawnattr_t* attributes() const { return attributes_.get(); }

 private:
  posix_spawn_file_actions_t actions_;
  DefaultSignalsAttributes attributes_;
};

[[noreturn]] void cannot_start(const std::string& program, int err) {
  const int number = err == ENOMEM ? error_number::kOutOfMemory : error_number::kFileNotFound;
  throw FatalError(number, {"Cannot start " + program + ": " + std::strerror(err) + "."}, FatalError::Text::kUtf8);
}

// Its standard output goes to `output_fd` where that is given, else to
// /dev/null; its input is /dev/null, so that no tool waits for a reply.
pid_t start(const ToolRun& run, int output_fd) {
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output_fd >= 0) {
    posix_spawn_file_actions_adddup2(setup.actions(), output_fd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(setup.actions(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (!run.start_in.empty()) posix_spawn_file_actions_addchdir_np(setup.actions(), run.start_in.c_str());
  std::vector<char*> argv;
  for (const std::string& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int err = ::posix_spawnp(&pid, argv[0], setup.actions(), setup.attributes(), argv.data(), environ);
  if (err != 0) cannot_start(run.arguments.front(), err);
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127 << 8;
  }
  return status;
}

void check_status(const ToolRun& run, int wait_status) {
  stop_if_asked();
  const int status = exit_status_of(wait_status);
  if (status == 0 || (run.warning_is_fine && status == 1)) return;
  if (status == 127) cannot_start(run.arguments.front(), ENOENT);
  throw FatalError(
      error_number::kAccessDenied,
      {run.arguments.front() + " could not " + run.doing + " (exit status " + std::to_string(status) + ")."},
      FatalError::Text::kUtf8);
}

}  // namespace

void note_stop_signals() {
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
  action.sa_handler = SIG_IGN;
  for (const int signal_number : {SIGXFSZ, SIGPIPE}) sigaction(signal_number, &action, nullptr);
}

void stop_if_asked() {
  if (stop_signal == 0) return;
  throw FatalError(error_number::kAccessDenied,
                   {std::string("Stopped by a signal (") + sigabbrev_np(stop_signal) + ")."}, FatalError::Text::kUtf8);
}

void run_tool(const ToolRun& run) { check_status(run, wait_for(start(run, -1))); }

ToolOutput::ToolOutput(ToolRun run) : run_(std::move(run)) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw_for_errno(errno, "start", run_.arguments.front());
  // A larger pipe lets the tool write on while a text is looked at, with
  // fewer turns between the two; where the system refuses, the usual one.
  ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
  try {
    pid_ = start(run_, ends[1]);
  } catch (...) {
    ::close(ends[0]);
    ::close(ends[1]);
    throw;
  }
  ::close(ends[1]);
  fd_ = ends[0];
}

ToolOutput::~ToolOutput() {
  if (fd_ >= 0) ::close(fd_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    wait_for(pid_);
  }
}

void ToolOutput::read(std::size_t size, std::string& bytes) {
  bytes.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd_, bytes.data() + done, size - done);
    if (got < 0 && errno == EINTR) {
      stop_if_asked();
      continue;
    }
    if (got < 0) throw_for_errno(errno, "read the output of", run_.arguments.front());
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
}

void ToolOutput::finish() {
  char extra;
  ssize_t got;
  do {
    got = ::read(fd_, &extra, 1);
  } while (got < 0 && errno == EINTR);
  ::close(fd_);
  fd_ = -1;
  const int status = wait_for(pid_);
  pid_ = -1;
  check_status(run_, status);
  if (got > 0) {
    throw FatalError(error_number::kAccessDenied,
                     {run_.arguments.front() + " could not " + run_.doing + ": it gave more than its members hold."},
                     FatalError::Text::kUtf8);
  }
}

}  // namespace karvent
