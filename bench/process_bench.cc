// SPDX-License-Identifier: MIT
// Whole processes, side by side in one run: the catalogue's start-up to the
// colour prompt against a C++ program that only prints one line, and
// karvent-cmd's built-ins and a command it hands on against the platform's
// own tools started through a shell. Each pair runs interleaved, in turn
// first and second, the same number of times; the figure is the ratio of
// the medians. With valgrind on PATH, callgrind's instruction counts give
// the start-up ratio again, as a figure that does not drift.
//
//   karvent_process_bench BUILD_DIR [ROUNDS]
//   karvent_process_bench --compare ROUNDS PROGRAM ARGS... -- PROGRAM ARGS...
//                         (any two commands side by side, for looking into a figure)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/bench_support.h"

extern char** environ;

namespace karvent::bench {
namespace {

constexpr int kWarmUpRuns = 5;
constexpr size_t kTextSize = 4096;

struct Run {
  std::vector<std::string> arguments;
  std::string input = "/dev/null";
  std::function<void()> before = [] {};  // untimed: puts back what the last run used up
};

double seconds_now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// From the start to the end of the process as its parent sees them, in ms.
double milliseconds_of(const Run& run) {
  run.before();
  std::vector<char*> argv;
  for (const std::string& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, run.input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t child = 0;
  const double start = seconds_now();
  const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  int status = 0;
  while (error == 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const double end = seconds_now();
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(run.arguments[0] + " " + run.arguments.back() + " did not end well");
  return (end - start) * 1000;
}

struct Medians {
  double first = 0;
  double second = 0;
  double ratio() const { return first / second; }
};

Medians side_by_side(const Run& first, const Run& second, int rounds) {
  for (int k = 0; k < kWarmUpRuns; ++k) {
    milliseconds_of(first);
    milliseconds_of(second);
  }
  std::vector<double> first_times;
  std::vector<double> second_times;
  for (int k = 0; k < rounds; ++k) {
    // In turn first, so that neither always finds the caches the other left.
    if (k % 2 == 0) {
      first_times.push_back(milliseconds_of(first));
      second_times.push_back(milliseconds_of(second));
    } else {
      second_times.push_back(milliseconds_of(second));
      first_times.push_back(milliseconds_of(first));
    }
  }
  return {median(first_times), median(second_times)};
}

void report(const std::string& name, const Medians& medians, double goal) {
  const std::string value =
      fixed(medians.ratio(), 2) + " x (" + fixed(medians.first, 3) + " / " + fixed(medians.second, 3) + " ms)";
  // 1.05 with both its decimals, 1.1 and 2.0 with one.
  const int decimals = std::round(goal * 10) == goal * 10 ? 1 : 2;
  print_figure(name, value, goal > 0 ? "goal " + fixed(goal, decimals) + " x" : "",
               goal > 0 ? meets_goal(medians.ratio(), goal) : "");
}

bool on_path(const std::string& program) { return run_quietly({"sh", "-c", "command -v " + program}) == 0; }

struct Instructions {
  long long total = 0;
  long long in_loader = 0;  // spent by the dynamic loader, linking the libraries
};

// Adds up the self costs of a callgrind profile by the object they ran in.
// A cost line right after "calls=" is the cost of a call, counted where the
// callee is, and is skipped.
Instructions instructions_in(const std::string& profile) {
  Instructions counted;
  std::ifstream lines(profile);
  std::map<std::string, std::string> object_names;
  std::string object;
  bool call_cost_next = false;
  for (std::string line; std::getline(lines, line);) {
    // "ob=(3) name" names object 3 and runs in it, "cob=(3) name" names it
    // for a call; later lines give "(3)" alone.
    const bool runs_in_object = line.rfind("ob=", 0) == 0;
    if (runs_in_object || line.rfind("cob=", 0) == 0) {
      const std::string named = line.substr(line.find('=') + 1);
      const std::string id = named.substr(0, named.find(')') + 1);
      if (named.size() > id.size() + 1) object_names[id] = named.substr(id.size() + 1);
      if (runs_in_object) object = object_names.count(id) ? object_names[id] : named;
    } else if (line.rfind("calls=", 0) == 0) {
      call_cost_next = true;
    } else if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '+' ||
                                 line[0] == '-' || line[0] == '*')) {
      if (std::exchange(call_cost_next, false)) continue;
      const size_t blank = line.find(' ');
      if (blank == std::string::npos) continue;
      const long long cost = std::stoll(line.substr(blank + 1));
      counted.total += cost;
      if (object.find("/ld-linux") != std::string::npos) counted.in_loader += cost;
    }
  }
  return counted;
}

// Instructions of one process (children not followed), by callgrind.
Instructions instructions_of(const Run& run, const std::filesystem::path& scratch) {
  const std::string profile = (scratch / "callgrind.out").string();
  std::vector<std::string> valgrind{"valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile};
  valgrind.insert(valgrind.end(), run.arguments.begin(), run.arguments.end());
  if (run_quietly(valgrind, "/dev/null", run.input) != 0) return {};
  const Instructions counted = instructions_in(profile);
  std::filesystem::remove(profile);
  return counted;
}

std::string loader_share(const Instructions& counted) {
  return fixed(100.0 * static_cast<double>(counted.in_loader) / static_cast<double>(counted.total), 0) +
         " % in the dynamic loader";
}

// KARVENT.CFG and data directory 1 holding an index of 999 records, as SET leaves it.
void make_catalogue(const std::filesystem::path& directory) {
  write_config_file(directory / "KARVENT.CFG", config_lines("true", "data/"));
  std::filesystem::create_directories(directory / "data");
  write_file(directory / "data" / "KARVENT.KEY", index_bytes(0));
}

// The most start-up in colour to the command prompt and Q may take, in
// instructions, against the hello: what a C++ program costs to start (the
// dynamic loader binding the C++ library, nearly all of it), and a quarter
// of that for the catalogue's own work.
constexpr double kStartUpLimit = 1.25;

void report_start_up(const std::filesystem::path& build, int rounds) {
  print_heading("Start-up, 999 records, whole process against a C++ hello built alike (same flags, dynamic)");
  ScratchDirectory scratch("startup");
  make_catalogue(scratch.path());
  write_file(scratch.path() / "n-then-q", "n\nq\n");
  write_file(scratch.path() / "y-then-q", "y\nq\n");
  std::filesystem::current_path(scratch.path());
  const Run karvent{{(build / "karvent").string()}};
  const Run hello{{(build / "bench_hello").string()}};
  report("karvent, input ends at the colour prompt", side_by_side(karvent, hello, rounds), 2.0);
  Run monochrome = karvent;
  monochrome.input = "n-then-q";
  report("karvent, n then q (one main screen drawn)", side_by_side(monochrome, hello, rounds), 0);
  Run colour = karvent;
  colour.input = "y-then-q";
  report("karvent, y then q (one main screen drawn)", side_by_side(colour, hello, rounds), 0);
  if (!on_path("valgrind")) {
    print_note("valgrind is not installed: no instruction counts");
    return;
  }
  const Instructions hello_counted = instructions_of(hello, scratch.path());
  const Instructions to_prompt = instructions_of(karvent, scratch.path());
  const Instructions to_q = instructions_of(colour, scratch.path());
  if (hello_counted.total == 0 || to_prompt.total == 0 || to_q.total == 0) {
    print_note("callgrind could not count");
    return;
  }
  const auto against_hello = [&](const Instructions& counted) {
    return static_cast<double>(counted.total) / static_cast<double>(hello_counted.total);
  };
  const auto counts = [&](const Instructions& counted) {
    return fixed(against_hello(counted), 2) + " x (" + std::to_string(counted.total) + " / " +
           std::to_string(hello_counted.total) + ")";
  };
  print_figure("instructions to the colour prompt, karvent / hello", counts(to_prompt), "goal 2.0 x",
               meets_goal(against_hello(to_prompt), 2.0));
  print_figure("instructions, y, the main screen, its prompt and q", counts(to_q),
               "limit " + fixed(kStartUpLimit, 2) + " x", within(against_hello(to_q), kStartUpLimit));
  // What karvent does beyond starting a C++ program, against that start.
  const double own_work =
      static_cast<double>(to_q.total - hello_counted.total) / static_cast<double>(hello_counted.in_loader);
  print_figure("  of which beyond the hello, against the hello's loader", fixed(100 * own_work, 1) + " %",
               "limit " + fixed(100 * (kStartUpLimit - 1), 0) + " %", within(own_work, kStartUpLimit - 1));
  print_note("hello: " + loader_share(hello_counted) + "; karvent to the colour prompt: " + loader_share(to_prompt) +
             "; to q: " + loader_share(to_q));
}

// The path sh would start for `program`.
std::string program_on_path(const std::string& program) {
  ScratchDirectory scratch("which");
  const std::string found = (scratch.path() / "found").string();
  if (run_quietly({"sh", "-c", "command -v " + program + " > " + found}) != 0)
    throw std::runtime_error(program + " is not on PATH");
  std::string path;
  std::getline(std::ifstream(found), path);
  return path;
}

// The names of the system calls a go-between makes from its start to the
// exec of `program`, as strace lists them; empty where strace could not run.
std::vector<std::string> calls_before_exec(const Run& run, const std::string& program,
                                           const std::filesystem::path& scratch) {
  const std::string listing = (scratch / "strace.out").string();
  std::vector<std::string> strace{"strace", "-o", listing};
  strace.insert(strace.end(), run.arguments.begin(), run.arguments.end());
  if (run_quietly(strace) != 0) return {};
  std::vector<std::string> names;
  std::ifstream lines(listing);
  std::string line;
  std::getline(lines, line);  // its own exec
  while (std::getline(lines, line) && !line.starts_with("execve(\"" + program + "\"")) {
    names.push_back(line.substr(0, line.find('(')));
  }
  std::filesystem::remove(listing);
  return names;
}

// Counts that do not drift: what karvent-cmd does before it becomes the
// program, beside what the floor does.
void report_calls_before_exec(const Run& handed_on, const Run& floor, const std::string& program,
                              const std::filesystem::path& scratch) {
  const std::vector<std::string> ours = calls_before_exec(handed_on, program, scratch);
  const std::vector<std::string> floors = calls_before_exec(floor, program, scratch);
  if (ours.empty() || floors.empty()) {
    print_note("strace could not run: no count of the system calls before the exec");
    return;
  }
  const auto signal_calls = std::count_if(ours.begin(), ours.end(), [](const std::string& name) {
    return name == "rt_sigaction" || name == "rt_sigprocmask";
  });
  print_figure("system calls before it becomes unzip (strace)",
               std::to_string(ours.size()) + " / " + std::to_string(floors.size()) + " the floor's");
  print_figure("  of them rt_sigaction and rt_sigprocmask", std::to_string(signal_calls));
}

Run interpreter_run(const std::filesystem::path& build, const std::string& text) {
  return Run{{(build / "karvent-cmd").string(), "/C", text}};
}
Run shell_run(const std::string& text) { return Run{{"/bin/sh", "-c", text}}; }

void report_interpreter(const std::filesystem::path& build, int rounds) {
  print_heading("karvent-cmd /C against sh -c, 4 KiB files");
  ScratchDirectory scratch("interpreter");
  std::filesystem::current_path(scratch.path());
  write_file("a", sample_text(1, kTextSize));
  write_file("1", sample_text(2, kTextSize));
  if (run_quietly({"zip", "-q", "arch.zip", "1"}) != 0) throw std::runtime_error("zip could not make arch.zip");

  const auto no_copy_yet = [] { std::filesystem::remove("b"); };
  Run copy = interpreter_run(build, "COPY a b");
  Run cp = shell_run("cp a b");
  copy.before = cp.before = no_copy_yet;
  report("COPY a b  against  cp a b", side_by_side(copy, cp, rounds), 1.0);

  const auto file_to_delete = [] { write_file("d", "x"); };
  Run del = interpreter_run(build, "DEL d");
  Run rm = shell_run("rm d");
  del.before = rm.before = file_to_delete;
  report("DEL d  against  rm d", side_by_side(del, rm, rounds), 1.0);

  const std::string extract = "unzip -o -qq arch.zip 1";
  report("handed on: " + extract + "  against  sh -c the same",
         side_by_side(interpreter_run(build, extract), shell_run(extract), rounds), 0);
  print_note("a plain program is started by karvent-cmd itself; sh -c stands for the way it went before");

  // A program handed on, against the same program started directly, and
  // against the floor of any go-between: a static program that only execs it.
  const std::string unzip = program_on_path("unzip");
  const Run unzip_directly{{unzip, "-l", "arch.zip"}};
  const Run handed_on = interpreter_run(build, "unzip -l arch.zip");
  const Run exec_only{{(build / "bench_exec_program").string(), unzip, "-l", "arch.zip"}};
  report("handed on: unzip -l arch.zip  against  unzip started directly",
         side_by_side(handed_on, unzip_directly, rounds), 0);
  report("  the same through sh -c, as it went before",
         side_by_side(shell_run("unzip -l arch.zip"), unzip_directly, rounds), 0);
  report("  the floor, a static program that only execs unzip", side_by_side(exec_only, unzip_directly, rounds), 0);
  // Within 5 % of the floor: three times the pairs, for a median that
  // holds still to a percent or two.
  report("handed on: unzip -l arch.zip  against  the floor", side_by_side(handed_on, exec_only, 3 * rounds), 1.05);
  print_note(std::to_string(3 * rounds) + " pairs");
  if (std::getenv("KARVENT_BENCH_NO_STRACE") == nullptr)
    report_calls_before_exec(handed_on, exec_only, unzip, scratch.path());
  if (!on_path("valgrind")) return;
  del.before();
  const Instructions interpreter_counted = instructions_of(del, scratch.path());
  if (interpreter_counted.total == 0) return;
  print_figure("instructions, karvent-cmd /C \"DEL d\" (callgrind)", std::to_string(interpreter_counted.total));
  print_note(loader_share(interpreter_counted));
}

}  // namespace
}  // namespace karvent::bench

namespace {

int compare(int argc, char** argv) {
  using namespace karvent::bench;
  const std::vector<std::string> words(argv + 3, argv + argc);
  const auto separator = std::find(words.begin(), words.end(), "--");
  if (separator == words.begin() || separator == words.end() || separator + 1 == words.end()) {
    std::fprintf(stderr, "usage: karvent_process_bench --compare ROUNDS PROGRAM ARGS... -- PROGRAM ARGS...\n");
    return 2;
  }
  const Run first{{words.begin(), separator}};
  const Run second{{separator + 1, words.end()}};
  report(first.arguments[0] + " / " + second.arguments[0], side_by_side(first, second, std::stoi(argv[2])), 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace karvent::bench;
  if (argc > 3 && std::string(argv[1]) == "--compare") return compare(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: karvent_process_bench BUILD_DIR [ROUNDS]\n");
    return 2;
  }
  const std::filesystem::path build = std::filesystem::absolute(argv[1]);
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 200;
  const std::filesystem::path start = std::filesystem::current_path();
  try {
    report_start_up(build, rounds);
    std::filesystem::current_path(start);
    report_interpreter(build, rounds);
    std::filesystem::current_path(start);
    return 0;
  } catch (const std::exception& failure) {
    std::filesystem::current_path(start);
    std::fprintf(stderr, "karvent_process_bench: %s\n", failure.what());
    return 1;
  }
}
