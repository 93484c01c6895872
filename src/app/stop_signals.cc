/*
 * Turns the stop signals into one flag that the handler sets and stop_requested() reads; nothing
 * here clears it, so a request once noted stands until the process ends.
 */
#include "app/stop_signals.h"

#include <csignal>
#include <initializer_list>

namespace karvent {
namespace {

volatile std::sig_atomic_t g_stop_requested = 0;

extern "C" void note_stop_request(int) { g_stop_requested = 1; }

}  // namespace

void install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = note_stop_request;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

bool stop_requested() { return g_stop_requested != 0; }

}  // namespace karvent
