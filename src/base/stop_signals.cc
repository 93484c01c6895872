// SPDX-License-Identifier: MIT
#include "base/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace karvent {
namespace {

// Carries signals from their handlers to ordinary code. Each handler sets its flag and then writes
// a byte to a pipe, so that whoever waits on signal_wakeup_fd() wakes up, drains the pipe and asks
// for the flags. Suspend and repaint requests are cleared when taken; a stop request stays set.
volatile std::sig_atomic_t g_stop_requested = 0;
volatile std::sig_atomic_t g_suspend_requested = 0;
volatile std::sig_atomic_t g_repaint_requested = 0;
int g_wakeup_pipe[2] = {-1, -1};

void wake_console() {
  if (g_wakeup_pipe[1] < 0) return;
  // The handler may interrupt code that has yet to read errno after a failed call, so the write
  // must not change it.
  const int saved_errno = errno;
  const ssize_t ignored = ::write(g_wakeup_pipe[1], "!", 1);  // a full pipe already wakes it
  (void)ignored;
  errno = saved_errno;
}

extern "C" void note_stop_request(int) {
  g_stop_requested = 1;
  wake_console();
}
extern "C" void note_suspend_request(int) {
  g_suspend_requested = 1;
  wake_console();
}
extern "C" void note_repaint_request(int) {
  g_repaint_requested = 1;
  wake_console();
}

void handle(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(signal_number, &action, nullptr);
}

bool take(volatile std::sig_atomic_t& flag) {
  if (flag == 0) return false;
  // Cleared before the caller acts, so a signal that arrives during that work is noted afresh.
  // Several signals before one take count as one request.
  flag = 0;
  return true;
}

}  // namespace

void install_stop_signals() {
  // The test on the read end keeps a second call from opening another pipe. O_NONBLOCK keeps a
  // handler from blocking on a full pipe and lets the drain loop end on an empty one.
  if (g_wakeup_pipe[0] < 0 && ::pipe2(g_wakeup_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wakeup_pipe[0] = g_wakeup_pipe[1] = -1;  // the console then waits on its input alone
  }
  for (const int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) handle(signal_number, note_stop_request);
  handle(SIGTSTP, note_suspend_request);
  for (const int signal_number : {SIGCONT, SIGWINCH}) handle(signal_number, note_repaint_request);
  std::signal(SIGPIPE, SIG_IGN);
}

bool stop_requested() { return g_stop_requested != 0; }
bool take_suspend_request() { return take(g_suspend_requested); }
bool take_repaint_request() { return take(g_repaint_requested); }
void request_repaint() { g_repaint_requested = 1; }

int signal_wakeup_fd() { return g_wakeup_pipe[0]; }

void drain_signal_wakeups() {
  if (g_wakeup_pipe[0] < 0) return;
  char bytes[64];
  while (::read(g_wakeup_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void stop_until_continued() {
  // With our handler in place, raise would only set the flag. The default action really stops the
  // process, and the handler goes back in once it is continued.
  handle(SIGTSTP, SIG_DFL);
  std::raise(SIGTSTP);
  handle(SIGTSTP, note_suspend_request);
}

}  // namespace karvent
