// SPDX-License-Identifier: MIT
// Finding a word in the texts, side by side in one run with the floor of
// any such search: `unzip -p KARDATA.zip | grep -c -i WORD`, which inflates
// every member once. F is timed inside the catalogue (the screen model, the
// real index and archive), --find and --list as whole processes; --list is
// set against `cat KARVENT.KEY | wc -l`. Each pair runs interleaved, in turn
// first, the same number of times; the figure is the ratio of the medians.
//
//   karvent_find_bench BUILD_DIR [ROUNDS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/program.h"
#include "search/find_in_texts.h"
#include "support/bench_support.h"
#include "support/screen_model.h"

extern char** environ;

namespace karvent::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 999;
constexpr int kWarmUpRuns = 3;
constexpr double kFindLimit = 1.5;
constexpr double kListLimit = 1.5;
// In no text but the last, at its end: every search reads every text whole.
constexpr std::string_view kWord = "Marmalade";

double seconds_now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A whole process, output to /dev/null, in ms; it must end with status 0.
double process_milliseconds(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const double start = seconds_now();
  const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  int status = 0;
  while (error == 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const double end = seconds_now();
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(arguments.back() + " did not end well");
  }
  return (end - start) * 1000;
}

struct Medians {
  double first = 0;
  double second = 0;
  double ratio() const { return first / second; }
};

Medians side_by_side(const std::function<double()>& first, const std::function<double()>& second, int rounds) {
  for (int k = 0; k < kWarmUpRuns; ++k) {
    first();
    second();
  }
  std::vector<double> first_times;
  std::vector<double> second_times;
  for (int k = 0; k < rounds; ++k) {
    if (k % 2 == 0) {
      first_times.push_back(first());
      second_times.push_back(second());
    } else {
      second_times.push_back(second());
      first_times.push_back(first());
    }
  }
  return {median(first_times), median(second_times)};
}

void report(const std::string& name, const Medians& medians, double limit) {
  print_figure(name,
               fixed(medians.ratio(), 2) + " x (" + fixed(medians.first, 2) + " / " + fixed(medians.second, 2) + " ms)",
               "goal " + fixed(limit, 1) + " x", meets_goal(medians.ratio(), limit));
}

// 999 active entries in data/, each with a text of `text_size` bytes.
void make_catalogue(const fs::path& dir, size_t text_size) {
  fs::create_directories(dir / "data");
  write_config_file(dir / "KARVENT.CFG", config_lines("true", "data/"));
  write_file(dir / "data" / "KARVENT.KEY", index_bytes(kEntries));
  std::vector<std::string> zip = {"zip", "-q", "-j", (dir / "data" / "KARDATA").string()};
  for (int n = 1; n <= kEntries; ++n) {
    std::string text = sample_text(n, text_size);
    if (n == kEntries) text.replace(text.size() - kWord.size() - 1, kWord.size(), kWord);
    write_file(dir / std::to_string(n), text);
    zip.push_back((dir / std::to_string(n)).string());
  }
  if (run_quietly(zip) != 0) throw std::runtime_error("zip could not make the archive");
  for (int n = 1; n <= kEntries; ++n) fs::remove(dir / std::to_string(n));
}

// F inside a running catalogue: the question answered, the one results
// screen, its prompt.
double f_milliseconds(Program& program, ScreenModel& screen) {
  screen.type(std::string(kWord));
  screen.type("");
  const double start = seconds_now();
  find_in_texts(program);
  const double end = seconds_now();
  if (screen.text_at(7, 8, 4) != " 999") throw std::runtime_error("F did not find the word in text 999");
  return (end - start) * 1000;
}

void report_find(const fs::path& build, size_t text_size, int rounds) {
  ScratchDirectory scratch("find");
  make_catalogue(scratch.path(), text_size);
  fs::current_path(scratch.path());
  const std::string size = std::to_string(text_size / 1024) + " KiB";
  const std::vector<std::string> floor = {"sh", "-c", "unzip -p data/KARDATA.zip | grep -c -i " + std::string(kWord)};
  const std::vector<std::string> find = {(build / "karvent").string(), "--find", std::string(kWord)};

  ScreenModel screen;
  NoShell shell;
  Program program(screen, shell);
  open_catalogue(program, scratch.path() / "data", kEntries);
  report("F, 999 texts of " + size + ", against unzip -p | grep -c -i",
         side_by_side([&] { return f_milliseconds(program, screen); }, [&] { return process_milliseconds(floor); },
                      rounds),
         kFindLimit);
  report("--find, 999 texts of " + size + ", against the same",
         side_by_side([&] { return process_milliseconds(find); }, [&] { return process_milliseconds(floor); }, rounds),
         kFindLimit);
  if (text_size > 4096) return;
  const std::vector<std::string> list = {(build / "karvent").string(), "--list"};
  const std::vector<std::string> count = {"sh", "-c", "cat data/KARVENT.KEY | wc -l"};
  report(
      "--list, 999 entries, against cat KARVENT.KEY | wc -l",
      side_by_side([&] { return process_milliseconds(list); }, [&] { return process_milliseconds(count); }, rounds * 4),
      kListLimit);
}

}  // namespace
}  // namespace karvent::bench

int main(int argc, char** argv) {
  using namespace karvent::bench;
  if (argc < 2) {
    std::fprintf(stderr, "usage: karvent_find_bench BUILD_DIR [ROUNDS]\n");
    return 2;
  }
  const std::filesystem::path build = std::filesystem::absolute(argv[1]);
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 20;
  const std::filesystem::path start = std::filesystem::current_path();
  try {
    print_heading("Finding a word in the texts (median ms of " + std::to_string(rounds) + " runs each, in turn first)");
    report_find(build, 4096, rounds);
    std::filesystem::current_path(start);
    report_find(build, 100 * 1024, rounds);
    std::filesystem::current_path(start);
    return 0;
  } catch (const std::exception& failure) {
    std::filesystem::current_path(start);
    std::fprintf(stderr, "karvent_find_bench: %s\n", failure.what());
    return 1;
  }
}
