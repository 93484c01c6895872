// SPDX-License-Identifier: MIT
// A child started while its parent is in the background of its terminal
// (the catalogue asked to end while stopped, finishing a sequence) gets
// /dev/null in place of that terminal: with `stty tostop` a write would stop
// the child and its parent with it (SIGTTOU goes to the whole process group),
// and its output would land on the shell's screen. In the foreground the
// child has the terminal as before.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "base/child_process.h"
#include "support/shell_with_a_job.h"

namespace karvent {
namespace {

// The job sets tostop (as a user's `stty tostop`), stops, and once continued
// runs a child that writes to its output and reads its input.
int job_running_a_child(int terminal) {
  termios modes{};
  tcgetattr(terminal, &modes);
  modes.c_lflag |= TOSTOP;
  tcsetattr(terminal, TCSANOW, &modes);
  std::raise(SIGSTOP);
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(terminal, fd);
  const ChildOutcome outcome =
      run_child({.arguments = {"/bin/sh", "-c", "echo written; echo also >&2; read line; exit 3"},
                 .streams = ChildStreams::kOffABackgroundTerminal,
                 .keyboard_signals_to_child = true});
  if (outcome.spawn_error != 0) return 4;
  return exit_status_of(outcome.wait_status) == 3 ? 0 : 5;
}

std::string output_within_a_second(const PseudoTerminal& pty) {
  std::string bytes;
  for (int tries = 0; tries < 50 && bytes.find("written") == std::string::npos; ++tries) {
    ::usleep(20000);
    bytes += pty.drain();
  }
  return bytes;
}

TEST(ChildInTheBackground, GetsNoTerminalAndNeitherStopsNorWritesOnIt) {
  PseudoTerminal pty;
  ShellWithAJob shell(pty, job_running_a_child);
  ASSERT_TRUE(shell.wait_until_stopped()) << describe_outcome(shell.outcome());
  shell.then("Tc");  // the shell has the terminal; the job goes on in the background
  const int outcome = shell.outcome();
  EXPECT_EQ(outcome, 0) << describe_outcome(outcome);
  EXPECT_EQ(pty.drain(), "");
}

// A child that reads the terminal in the foreground still waits for a line
// typed there.
TEST(ChildInTheForeground, HasTheTerminalAsBefore) {
  PseudoTerminal pty;
  ShellWithAJob shell(pty, job_running_a_child);
  ASSERT_TRUE(shell.wait_until_stopped()) << describe_outcome(shell.outcome());
  shell.then("c");  // continued where it was, in the foreground
  const std::string shown = output_within_a_second(pty);
  EXPECT_NE(shown.find("written"), std::string::npos) << shown;
  ASSERT_EQ(::write(pty.controller, "\n", 1), 1);
  const int outcome = shell.outcome();
  EXPECT_EQ(outcome, 0) << describe_outcome(outcome);
}

}  // namespace
}  // namespace karvent
