// SPDX-License-Identifier: MIT
// A small interactive shell for tests, with one job: the test forks a
// shell process that starts a session of its own on a pseudo-terminal (its
// controlling terminal) and runs the job, a function, in a process group of
// its own in the foreground, as bash runs a command. The shell reports when
// the job stops, then takes the terminal back, gives it to the job again and
// sends signals as the test tells it, and ends with the job's outcome: its
// exit status, or kStoppedAgain + the signal that stopped it again (the job
// is then killed), or kJobKilled + the signal that ended it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "support/pseudo_terminal.h"

namespace karvent {

constexpr int kStoppedAgain = 100;  // + the signal
constexpr int kJobKilled = 200;     // + the signal

// The outcome in words, for a failure message.
std::string describe_outcome(int outcome);

// The job's body runs in the forked job process, the terminal its standard
// input, output and error; it returns its exit status (0 to 99).
using Job = std::function<int(int terminal)>;

class ShellWithAJob {
 public:
  ShellWithAJob(PseudoTerminal& pty, const Job& job);
  ~ShellWithAJob();
  ShellWithAJob(const ShellWithAJob&) = delete;
  ShellWithAJob& operator=(const ShellWithAJob&) = delete;

  // True once the job has stopped; false when it ended instead.
  bool wait_until_stopped();

  // What the shell does next, in order: T takes the terminal back (as bash
  // does when a job stops), F gives it to the job again (as `fg` does), t
  // and h send SIGTERM and SIGHUP to the job's process group (`kill %1`), p
  // sends SIGTERM to the job's process alone, c sends SIGCONT to the group.
  // The shell then waits for the job to end or stop again.
  void then(const std::string& steps);

  // The job's outcome, or -1 when the shell itself failed.
  int outcome();

  pid_t job() const { return job_; }

 private:
  pid_t shell_ = 0;
  pid_t job_ = 0;
  int from_shell_ = -1;
  int to_shell_ = -1;
};

}  // namespace karvent
