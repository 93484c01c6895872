// SPDX-License-Identifier: MIT
// Starting a child, and becoming one in place: its streams, its working
// directory, the signals it gets whatever its parent ignores or blocks, and
// the errno of a start that fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/child_process.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

constexpr auto kPatience = std::chrono::seconds(10);

// Everything written to `fd` until its end, or nullopt where it does not end
// in time (a pipe whose write end some process still holds).
std::optional<std::string> read_to_end(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::string bytes;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// A child piping its output, read to its end and waited for.
struct Piped {
  std::optional<std::string> output;
  int status = -1;
};

Piped run_piped(ChildCommand command) {
  command.output = ChildOutput::kPipe;
  ChildProcess child(std::move(command));
  if (const int error = child.start(); error != 0) {
    ADD_FAILURE() << "could not start: " << std::strerror(error);
    return {};
  }
  Piped piped;
  piped.output = read_to_end(child.output());
  if (!piped.output) return piped;  // the child is ended with `child`
  piped.status = exit_status_of(child.finish().wait_status);
  return piped;
}

TEST(ChildOutput, APipeIsReadToItsEnd) {
  const struct {
    const char* script;
    std::size_t size;
    const char* starts;
    int status;
  } cases[] = {
      {"", 0, "", 0},                                 // nothing written: the end at once
      {"printf abc; exit 3", 3, "abc", 3},            // the status after the output
      {"head -c 3000000 /dev/zero", 3000000, "", 0},  // more than any pipe holds
  };
  for (const auto& c : cases) {
    const Piped piped = run_piped({.arguments = {"/bin/sh", "-c", c.script}});
    ASSERT_TRUE(piped.output) << c.script << ": the pipe did not end";
    EXPECT_EQ(piped.output->size(), c.size) << c.script;
    EXPECT_TRUE(piped.output->starts_with(c.starts)) << c.script;
    EXPECT_EQ(piped.status, c.status) << c.script;
  }
}

// A child left running when its ChildProcess goes is ended, not waited for
// to its own end.
TEST(ChildOutput, AChildNotFinishedEndsWithItsProcess) {
  const auto start = std::chrono::steady_clock::now();
  {
    ChildProcess child({.arguments = {"sleep", "30"}, .output = ChildOutput::kPipe});
    ASSERT_EQ(child.start(), 0);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The test's own input is, for the while, a pipe holding a line.
class InputHoldingALine {
 public:
  InputHoldingALine() : saved_(::dup(STDIN_FILENO)) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    (void)!::write(ends[1], "typed\n", 6);
    ::close(ends[1]);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
  }
  ~InputHoldingALine() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  InputHoldingALine(const InputHoldingALine&) = delete;
  InputHoldingALine& operator=(const InputHoldingALine&) = delete;

 private:
  int saved_;
};

TEST(ChildInput, IsInheritedOrTheEndOfDevNull) {
  const struct {
    ChildInput input;
    const char* read;
  } cases[] = {{ChildInput::kInherited, "typed\n"}, {ChildInput::kNull, ""}};
  for (const auto& c : cases) {
    const InputHoldingALine input;
    const Piped piped = run_piped({.arguments = {"cat"}, .input = c.input});
    EXPECT_EQ(piped.output, c.read);
    EXPECT_EQ(piped.status, 0);
  }
}

// How a command came out, run in a forked process as `way` says: what it
// wrote to its output and its exit status, or kFailedStart + the errno of
// a start that failed.
enum class Way { kStarted, kInPlace };
constexpr int kFailedStart = 200;

struct Ran {
  std::optional<std::string> output;
  int status = -1;
};

Ran run_forked(
    Way way, const ChildCommand& command, const std::function<void()>& prepare = [] {}) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    prepare();
    if (way == Way::kInPlace) ::_exit(kFailedStart + exec_in_place(command));
    const ChildOutcome outcome = run_child(command);
    ::_exit(outcome.spawn_error != 0 ? kFailedStart + outcome.spawn_error : exit_status_of(outcome.wait_status));
  }
  ::close(ends[1]);
  Ran ran;
  ran.output = read_to_end(ends[0]);
  ::close(ends[0]);
  if (!ran.output) ::kill(pid, SIGKILL);
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  ran.status = exit_status_of(wait_status);
  return ran;
}

const char* name_of(Way way) { return way == Way::kStarted ? "started" : "in place"; }

TEST(ChildDirectory, IsTheOneGivenAndLeavesOursAlone) {
  TempDir dir;
  char* real = ::realpath(dir.path().c_str(), nullptr);
  const std::string directory = real;
  std::free(real);
  const std::string ours = std::filesystem::current_path().string();
  for (const Way way : {Way::kStarted, Way::kInPlace}) {
    const Ran ran = run_forked(way, {.arguments = {"/bin/sh", "-c", "pwd -P"}, .directory = directory});
    EXPECT_EQ(ran.output, directory + "\n") << name_of(way);
    EXPECT_EQ(ran.status, 0) << name_of(way);
  }
  const Piped piped = run_piped({.arguments = {"/bin/sh", "-c", "pwd -P"}, .directory = directory});
  EXPECT_EQ(piped.output, directory + "\n");
  EXPECT_EQ(std::filesystem::current_path().string(), ours);
}

// A line of /proc/PID/status that is a mask of signals, e.g. "SigIgn".
std::uint64_t signal_mask(const std::string& status, const std::string& name) {
  const std::size_t at = status.find("\n" + name + ":\t");
  if (at == std::string::npos) return ~std::uint64_t{0};
  return std::stoull(status.substr(at + name.size() + 3, 16), nullptr, 16);
}

// Every signal a process may set: all but SIGKILL and SIGSTOP, and the two
// the C library keeps for itself.
std::vector<int> every_signal() {
  std::vector<int> signals;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number == SIGKILL || signal_number == SIGSTOP) continue;
    if (signal_number >= 32 && signal_number < SIGRTMIN) continue;
    signals.push_back(signal_number);
  }
  return signals;
}

// The two signals the C library keeps for itself (32 and 33): its
// posix_spawn leaves them ignored in every child, as no program of it can
// set or see them, and a shell started that way passes them on as well.
constexpr std::uint64_t kTheLibrarysOwn = std::uint64_t{3} << 31;

// The child's own /proc/self/status: it is what exec left of its signals.
TEST(ChildSignals, AreAtTheirDefaultsAndNoneBlockedWhateverTheParentSet) {
  const struct {
    const char* name;
    std::vector<int> ignored;
    std::vector<int> blocked;
  } cases[] = {
      {"nothing set", {}, {}},
      {"what nohup and a background job leave, and more", {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD}, {}},
      {"blocked", {}, {SIGINT, SIGTERM, SIGUSR1, SIGCHLD}},
      {"real-time signals, the last one too", {SIGRTMIN + 1, SIGRTMAX}, {SIGRTMIN, SIGRTMAX}},
      {"every signal", every_signal(), every_signal()},
  };
  for (const Way way : {Way::kStarted, Way::kInPlace}) {
    for (const auto& c : cases) {
      const auto prepare = [&c] {
        for (const int signal_number : c.ignored) ::signal(signal_number, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal_number : c.blocked) sigaddset(&blocked, signal_number);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
      };
      const Ran ran = run_forked(way, {.arguments = {"cat", "/proc/self/status"}}, prepare);
      SCOPED_TRACE(std::string(name_of(way)) + ": " + c.name);
      ASSERT_TRUE(ran.output);
      EXPECT_TRUE(ran.output->starts_with("Name:\tcat\n")) << *ran.output;
      EXPECT_EQ(signal_mask(*ran.output, "SigIgn") & ~kTheLibrarysOwn, 0U);
      EXPECT_EQ(signal_mask(*ran.output, "SigBlk"), 0U);
      EXPECT_EQ(ran.status, 0);
    }
  }
}

void noted(int) {}

bool ignores(const std::string& status, int signal_number) {
  return (signal_mask(status, "SigIgn") >> (signal_number - 1) & 1) != 0;
}

// While a child runs with the keyboard's signals, Ctrl+C and Ctrl+\ are not
// this process's; afterwards its own handlers are back. Without, a parent
// that notes Ctrl+C itself (--from-dos) still does.
TEST(ChildSignals, TheKeyboardsAreTheChildsOnlyWhileItRunsAndOnlyWhenAsked) {
  struct sigaction handler {};
  handler.sa_handler = noted;
  sigemptyset(&handler.sa_mask);
  struct sigaction saved[2]{};
  sigaction(SIGINT, &handler, &saved[0]);
  sigaction(SIGQUIT, &handler, &saved[1]);
  for (const bool to_child : {true, false}) {
    const Piped parent =
        run_piped({.arguments = {"/bin/sh", "-c", "cat /proc/$PPID/status"}, .keyboard_signals_to_child = to_child});
    ASSERT_TRUE(parent.output);
    EXPECT_EQ(ignores(*parent.output, SIGINT), to_child);
    EXPECT_EQ(ignores(*parent.output, SIGQUIT), to_child);
    for (const int signal_number : {SIGINT, SIGQUIT}) {
      struct sigaction now {};
      sigaction(signal_number, nullptr, &now);
      EXPECT_EQ(now.sa_handler, &noted) << signal_number;
    }
  }
  sigaction(SIGINT, &saved[0], nullptr);
  sigaction(SIGQUIT, &saved[1], nullptr);
}

TEST(ChildStart, ThatFailsGivesItsErrno) {
  TempDir dir;
  const std::string not_runnable = (dir.path() / "not-runnable").string();
  write_file(not_runnable, "#!/bin/sh\n");
  const struct {
    const char* name;
    ChildCommand command;
    int error;
  } cases[] = {
      {"not on PATH", {.arguments = {"karvent-no-such-program"}}, ENOENT},
      {"a path to nothing", {.arguments = {"x"}, .program = "/nonexistent/program"}, ENOENT},
      {"a file that may not be run", {.arguments = {not_runnable}}, EACCES},
      {"a directory", {.arguments = {"x"}, .program = dir.path().string()}, EACCES},
      {"a working directory that is not there", {.arguments = {"true"}, .directory = "/nonexistent"}, ENOENT},
  };
  for (const Way way : {Way::kStarted, Way::kInPlace}) {
    for (const auto& c : cases) {
      const Ran ran = run_forked(way, c.command);
      EXPECT_EQ(ran.output, "") << name_of(way) << ": " << c.name;
      EXPECT_EQ(ran.status, kFailedStart + c.error) << name_of(way) << ": " << c.name;
    }
  }
}

}  // namespace
}  // namespace karvent
