// SPDX-License-Identifier: MIT
#include "support/shell_with_a_job.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace karvent {
namespace {

bool read_byte(int fd, char& byte) {
  for (;;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

void write_byte(int fd, char byte) {
  while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

// The job as its shell sees it end: 0 to 99 its exit status.
int outcome_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSTOPPED(status)) return kStoppedAgain + WSTOPSIG(status);
  return kJobKilled + WTERMSIG(status);
}

// The shell process: see the header.
int run_shell(int terminal, const Job& job, int report, int steps) {
  ::signal(SIGTTOU, SIG_IGN);  // as a shell, which hands the terminal around
  ::signal(SIGHUP, SIG_IGN);   // the session leader is told of a hang-up
  ::alarm(20);                 // a job that never ends ends the shell
  if (::setsid() < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) return 90;
  int in_foreground[2];
  if (::pipe(in_foreground) != 0) return 91;
  const pid_t job_pid = ::fork();
  if (job_pid == 0) {
    ::setpgid(0, 0);
    ::close(report);
    ::close(steps);
    ::close(in_foreground[1]);
    char go = 0;
    if (!read_byte(in_foreground[0], go)) ::_exit(92);
    ::close(in_foreground[0]);
    // A job starts with the signals the shell handles at their defaults:
    // a tcsetattr in the background stops it, as it would stop karvent.
    ::signal(SIGTTOU, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    ::alarm(0);
    ::_exit(job(terminal));
  }
  ::setpgid(job_pid, job_pid);
  if (::write(report, &job_pid, sizeof job_pid) != static_cast<ssize_t>(sizeof job_pid)) return 94;
  if (::tcsetpgrp(terminal, job_pid) != 0) return 93;
  write_byte(in_foreground[1], 'g');
  int status = 0;
  while (::waitpid(job_pid, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
  if (!WIFSTOPPED(status)) {
    write_byte(report, 'E');
    return outcome_of(status);
  }
  write_byte(report, 'S');
  char step = 0;
  while (read_byte(steps, step) && step != '.') {
    switch (step) {
      case 'T':
        ::tcsetpgrp(terminal, ::getpgrp());
        break;
      case 'F':
        ::tcsetpgrp(terminal, job_pid);
        break;
      case 't':
        ::kill(-job_pid, SIGTERM);
        break;
      case 'h':
        ::kill(-job_pid, SIGHUP);
        break;
      case 'p':
        ::kill(job_pid, SIGTERM);
        break;
      case 'c':
        ::kill(-job_pid, SIGCONT);
        break;
    }
  }
  while (::waitpid(job_pid, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
  if (WIFSTOPPED(status)) ::kill(-job_pid, SIGKILL);
  return outcome_of(status);  // the job, ended or stopped again
}

}  // namespace

std::string describe_outcome(int outcome) {
  if (outcome >= kJobKilled) return "killed by signal " + std::to_string(outcome - kJobKilled);
  if (outcome >= kStoppedAgain) return "stopped again by signal " + std::to_string(outcome - kStoppedAgain);
  return "exit status " + std::to_string(outcome);
}

ShellWithAJob::ShellWithAJob(PseudoTerminal& pty, const Job& job) {
  int to_test[2];
  int to_shell[2];
  EXPECT_EQ(::pipe(to_test), 0);
  EXPECT_EQ(::pipe(to_shell), 0);
  shell_ = ::fork();
  if (shell_ == 0) {
    ::close(pty.controller);  // the test's alone, so that it can hang the terminal up
    ::close(to_test[0]);
    ::close(to_shell[1]);
    ::_exit(run_shell(pty.terminal, job, to_test[1], to_shell[0]));
  }
  ::close(to_test[1]);
  ::close(to_shell[0]);
  from_shell_ = to_test[0];
  to_shell_ = to_shell[1];
  pid_t job_pid = 0;
  if (::read(from_shell_, &job_pid, sizeof job_pid) == static_cast<ssize_t>(sizeof job_pid)) job_ = job_pid;
}

ShellWithAJob::~ShellWithAJob() {
  if (job_ > 0) ::kill(-job_, SIGKILL);  // never left behind, whatever failed
  if (shell_ > 0) {
    ::kill(shell_, SIGKILL);
    ::waitpid(shell_, nullptr, 0);
  }
  ::close(from_shell_);
  ::close(to_shell_);
}

bool ShellWithAJob::wait_until_stopped() {
  char report = 0;
  if (!read_byte(from_shell_, report)) return false;
  return report == 'S';
}

void ShellWithAJob::then(const std::string& steps) {
  for (const char step : steps) write_byte(to_shell_, step);
  write_byte(to_shell_, '.');
}

int ShellWithAJob::outcome() {
  int status = 0;
  if (::waitpid(shell_, &status, 0) != shell_) return -1;
  shell_ = 0;
  job_ = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace karvent
