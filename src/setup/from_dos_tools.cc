// SPDX-License-Identifier: MIT
#include "setup/from_dos_tools.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/child_process.h"
#include "base/fatal_error.h"

namespace karvent {
namespace {

// Runs archivers as child processes and turns their failures into FatalError. run_tool does this
// in one call with the output thrown away; ToolOutput starts a tool, passes on its output through
// read, and needs finish at the end, since only there is the exit status checked. The signal
// handler just stores a number in stop_signal; stop_if_asked throws for it later, in ordinary
// code, where the stack can unwind.
volatile sig_atomic_t stop_signal = 0;

void note_signal(int signal_number) { stop_signal = signal_number; }

// Running out of memory keeps its own error number; any other cause is reported as a file not
// found.
[[noreturn]] void cannot_start(const std::string& program, int err) {
  const int number = err == ENOMEM ? error_number::kOutOfMemory : error_number::kFileNotFound;
  throw FatalError(number, {"Cannot start " + program + ": " + std::strerror(err) + "."}, FatalError::Text::kUtf8);
}

// Its input is /dev/null, so that no tool waits for a reply; its output is
// piped or thrown away.
ChildCommand command_for(const ToolRun& run, ChildOutput output) {
  return {.arguments = run.arguments, .input = ChildInput::kNull, .output = output, .directory = run.start_in.string()};
}

// A tool that could not be waited for is taken as one that could not run.
int wait_status_of(const ChildOutcome& outcome) { return outcome.wait_error != 0 ? 127 << 8 : outcome.wait_status; }

void check_status(const ToolRun& run, int wait_status) {
  // A noted signal comes first: Ctrl-C in a terminal reaches the tool as well, and its death would
  // otherwise be told as the tool's own failure.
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
  // The flags stay zero, without SA_RESTART, so a signal makes a blocked read return EINTR and
  // ToolOutput::read can stop.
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

void run_tool(const ToolRun& run) {
  const ChildOutcome outcome = run_child(command_for(run, ChildOutput::kNull));
  if (outcome.spawn_error != 0) cannot_start(run.arguments.front(), outcome.spawn_error);
  check_status(run, wait_status_of(outcome));
}

// The command is built from run_, as run has been moved from by then; run_ must therefore stay
// declared before tool_.
ToolOutput::ToolOutput(ToolRun run) : run_(std::move(run)), tool_(command_for(run_, ChildOutput::kPipe)) {
  if (const int error = tool_.start(); error != 0) cannot_start(run_.arguments.front(), error);
}

void ToolOutput::read(std::size_t size, std::string& bytes) {
  bytes.resize(size);
  std::size_t done = 0;
  // A pipe may give less than was asked for, so one read is not enough.
  while (done < size) {
    const ssize_t got = ::read(tool_.output(), bytes.data() + done, size - done);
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
  // Asks for one byte past what the caller read; 0 means that the output ended there.
  do {
    got = ::read(tool_.output(), &extra, 1);
  } while (got < 0 && errno == EINTR);
  // The status is judged before the surplus byte, so a failed tool is reported as failed.
  check_status(run_, wait_status_of(tool_.finish()));
  if (got > 0) {
    throw FatalError(error_number::kAccessDenied,
                     {run_.arguments.front() + " could not " + run_.doing + ": it gave more than its members hold."},
                     FatalError::Text::kUtf8);
  }
}

}  // namespace karvent
