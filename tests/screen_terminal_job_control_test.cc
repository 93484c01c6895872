// SPDX-License-Identifier: MIT
// The terminal console as a job of an interactive shell, stopped and then
// ended by a signal: it must end at once, never stop again on the terminal
// (SIGTTOU, "Stopped (tty output)"), and, in the background, neither write to
// the terminal nor set its modes.
//
// The console runs as the job of a small shell (support/shell_with_a_job.h)
// on a pseudo-terminal that is the job's controlling terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "base/stop_signals.h"
#include "screen/terminal_console.h"
#include "support/shell_with_a_job.h"

namespace karvent {
namespace {

// The catalogue's way out after a stop signal, as main runs it: the screen
// cleared in the terminal's own colours, then the console's end.
int end_as_main_does(TerminalConsole& console) {
  console.reset_colours();
  console.clear();
  console.flush();
  console.restore();
  return 0;
}

// The job: the catalogue at its prompt, then Ctrl+Z.
int catalogue_stopped_at_its_prompt(int terminal) {
  install_stop_signals();
  TerminalConsole console(terminal, terminal);
  console.clear();
  console.print("Command: ? ");
  console.flush();
  std::raise(SIGTSTP);  // Ctrl+Z: noted, and acted on at the read
  try {
    console.read_line();
  } catch (const EndOfInput&) {
    return end_as_main_does(console);
  }
  return 3;  // a line was read: the stop request was lost
}

// The job: the catalogue while its editor runs, and the job stopped (Ctrl+Z
// stops the catalogue along with its child); after the continue the child
// has ended and the sequence goes on to its next screen.
int catalogue_stopped_while_a_child_runs(int terminal) {
  install_stop_signals();
  TerminalConsole console(terminal, terminal);
  console.clear();
  console.before_child();
  std::raise(SIGSTOP);
  console.after_child();
  console.clear();
  console.print("the main screen");
  try {
    console.read_line();
  } catch (const EndOfInput&) {
    return end_as_main_does(console);
  }
  return 3;
}

struct Ending {
  const char* name;
  Job job;
  std::string steps;       // see ShellWithAJob::then
  bool stopped_by_ctrl_z;  // its own Ctrl+Z gave the screen back before the stop
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class StoppedThenEnded : public ::testing::TestWithParam<Ending> {};

// The job ends with 0, as SIGTERM at a prompt ends it, without stopping
// again; after the stop it sends the terminal nothing and leaves its modes
// as the stop gave them back.
TEST_P(StoppedThenEnded, EndsAtOnceAndLeavesTheTerminalAsTheStopGaveItBack) {
  PseudoTerminal pty;
  ShellWithAJob shell(pty, GetParam().job);
  ASSERT_TRUE(shell.wait_until_stopped()) << describe_outcome(shell.outcome());
  const std::string given_back = pty.drain();
  termios at_the_stop{};
  ASSERT_EQ(tcgetattr(pty.terminal, &at_the_stop), 0);
  shell.then(GetParam().steps);
  const int outcome = shell.outcome();
  EXPECT_EQ(outcome, 0) << describe_outcome(outcome);
  EXPECT_EQ(pty.drain(), "") << "written to the terminal after the stop";
  termios at_the_end{};
  ASSERT_EQ(tcgetattr(pty.terminal, &at_the_end), 0);
  EXPECT_EQ(std::memcmp(&at_the_stop, &at_the_end, sizeof at_the_end), 0) << "the terminal's modes were set";
  if (GetParam().stopped_by_ctrl_z) {
    EXPECT_NE(given_back.find("\x1b[?1049l"), std::string::npos) << "Ctrl+Z did not give the screen back";
  }
}

const Ending kEndings[] = {
    // kill %1: SIGTERM, then SIGCONT, to the stopped job, now in the background.
    {"AtThePromptKillPercentOne", catalogue_stopped_at_its_prompt, "Ttc", true},
    {"AtThePromptSighupToTheGroup", catalogue_stopped_at_its_prompt, "Thc", true},
    // kill -TERM PID, kill -CONT PID from elsewhere.
    {"AtThePromptSigtermToTheProcess", catalogue_stopped_at_its_prompt, "Tpc", true},
    // fg with a SIGTERM pending: continued in the foreground, and still no
    // byte: the stop gave the shell its screen, and the end must not clear it.
    {"AtThePromptSigtermThenContinuedInTheForeground", catalogue_stopped_at_its_prompt, "tc", true},
    {"WhileAChildRunsKillPercentOne", catalogue_stopped_while_a_child_runs, "Ttc", false},
    {"WhileAChildRunsSighupToTheGroup", catalogue_stopped_while_a_child_runs, "Thc", false},
};

INSTANTIATE_TEST_SUITE_P(Endings, StoppedThenEnded, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// The terminal window closes while the catalogue is stopped: the shell, told
// by SIGHUP, passes SIGHUP and SIGCONT on to its stopped jobs; the catalogue
// ends with 0 and does not stop or hang on the terminal that is gone.
TEST(StoppedThenHungUp, EndsAtOnce) {
  PseudoTerminal pty;
  ShellWithAJob shell(pty, catalogue_stopped_at_its_prompt);
  ASSERT_TRUE(shell.wait_until_stopped()) << describe_outcome(shell.outcome());
  pty.drain();
  pty.hang_up();
  shell.then("hc");
  const int outcome = shell.outcome();
  EXPECT_EQ(outcome, 0) << describe_outcome(outcome);
}

// Ctrl+Z, then `fg`: the shell gives the terminal back and continues the
// job, which takes the terminal again and repaints; SIGTERM at its prompt
// then ends it as usual, and the end gives the shell its screen back.
TEST(StoppedThenContinued, TakesTheTerminalAgainAndRepaintsAndEndsAsUsual) {
  PseudoTerminal pty;
  ShellWithAJob shell(pty, catalogue_stopped_at_its_prompt);
  ASSERT_TRUE(shell.wait_until_stopped()) << describe_outcome(shell.outcome());
  pty.drain();
  shell.then("TFc");
  std::string repaint;
  for (int tries = 0; tries < 250 && repaint.find("Command:") == std::string::npos; ++tries) {
    ::usleep(20000);
    repaint += pty.drain();
  }
  EXPECT_NE(repaint.find("\x1b[?1049h"), std::string::npos) << repaint;
  EXPECT_NE(repaint.find("Command:"), std::string::npos) << repaint;
  ASSERT_GT(shell.job(), 0);
  ::kill(shell.job(), SIGTERM);
  const int outcome = shell.outcome();
  EXPECT_EQ(outcome, 0) << describe_outcome(outcome);
  EXPECT_NE(pty.drain().find("\x1b[?1049l"), std::string::npos);
}

}  // namespace
}  // namespace karvent
