// SPDX-License-Identifier: MIT
#include "support/bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/data_directory_switch.h"
#include "catalogue/program.h"
#include "index/index_file.h"

// Provides the measuring programs with sample catalogues, I/O counts, output redirection, timing
// figures and child processes. A catalogue is made by writing generated index records to disk,
// filling in the program's configuration and then entering data directory 1. I/O is measured by a
// pair of snapshots, thread_io() before the work and io_since() after it, with the cost of a
// snapshot taken off. Child programs get this process's environment through the variable declared
// here.
extern char** environ;

namespace karvent::bench {

ScratchDirectory::ScratchDirectory(std::string_view purpose, const std::filesystem::path& parent) {
  // mkdtemp needs the six X at the very end and replaces them in place, so the pattern is a
  // writable string and holds the real name afterwards.
  std::string pattern = (parent / ("karvent-" + std::string(purpose) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a directory in " + parent.string());
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed too, so this one test covers both steps.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string index_record(char status, std::string_view description) {
  return std::string(IndexRecord::of(status, description).bytes());
}

std::string full_description(int n) {
  std::string text = "Entry " + std::to_string(n) + ": notes on the garden plan";
  text.resize(kDescriptionWidth, '.');
  return text;
}

std::string varied_description(int n) {
  std::string text = "Entry " + std::to_string(n) + ": notes on the garden plan";
  // Integer steps from 5 to 30: n = 1 gives 5, n = 3 gives 5 + 50 / 35 = 6, n = 36 gives 5 + 25 =
  // 30, and n = 37 starts again at 5. Needs n of 1 or more, since a negative remainder would
  // become a huge size_t.
  text.resize(5 + static_cast<size_t>((n - 1) % 36) * 25 / 35, '.');
  return text;
}

std::string index_bytes(int active_count, std::string (*description)(int)) {
  std::string bytes;
  // The result has 999 records whatever active_count is: 0 makes none active, and 999 or more
  // makes all of them active.
  for (int n = 1; n <= 999; ++n) {
    bytes += n <= active_count ? index_record('Y', description(n)) : index_record('N', kNotUsedDescription);
  }
  return bytes;
}

std::vector<std::string> config_lines(const std::string& editor, const std::string& data_directory) {
  return {editor, "true", "unzip -o -qq", "zip -q", "", "", data_directory, "", "", "", ""};
}

void open_catalogue(Program& program, const std::filesystem::path& data_directory, int active_count,
                    const std::string& editor) {
  std::filesystem::create_directories(data_directory);
  write_file(data_directory / std::string(kIndexFileName), index_bytes(active_count));
  const std::vector<std::string> lines = config_lines(editor, data_directory.string() + "/");
  std::copy(lines.begin(), lines.end(), program.config_lines.begin());
  // The directories start at index 6 of the configuration, where config_lines() puts
  // data_directory; the lines after it are empty. This table and the index file are both filled
  // before directory 1 is entered.
  for (int k = 0; k < kDataDirectoryCount; ++k) program.data_directories[k] = program.config_lines[6 + k];
  enter_data_directory(program, 1);
}

void write_config_file(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  write_file(path, bytes);
}

std::string sample_text(int seed, size_t size) {
  static constexpr std::string_view kWords[] = {"the ",   "garden ", "needs ", "water ", "and ",   "light ",
                                                "every ", "day, ",   "so ",    "plant ", "beans ", "early.\n"};
  // The state depends on the seed alone, so the same seed and size give the same text on every
  // run. Unsigned arithmetic lets the product wrap without undefined behaviour.
  unsigned state = 2463534242u + static_cast<unsigned>(seed) * 2654435761u;
  std::string text;
  while (text.size() < size) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    text += kWords[state % std::size(kWords)];
    if (state % 7 == 0) text += std::to_string(state % 1000) + ' ';
  }
  // The last word or number may overshoot the size; cutting it here makes the length exact.
  text.resize(size);
  return text;
}

namespace {

IoCounts read_proc_io() {
  IoCounts counts;
  const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
  // Where the counters cannot be opened or read, the snapshot is all zeros rather than an error.
  if (fd < 0) return counts;
  char buffer[1024];
  const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (got <= 0) return counts;
  std::istringstream lines(std::string(buffer, static_cast<size_t>(got)));
  std::string key;
  long long value = 0;
  while (lines >> key >> value) {
    if (key == "rchar:") counts.read_bytes = value;
    if (key == "wchar:") counts.written_bytes = value;
    if (key == "syscr:") counts.read_calls = value;
    if (key == "syscw:") counts.write_calls = value;
  }
  return counts;
}

IoCounts difference(const IoCounts& after, const IoCounts& before) {
  return {after.read_calls - before.read_calls, after.write_calls - before.write_calls,
          after.read_bytes - before.read_bytes, after.written_bytes - before.written_bytes};
}

// The cost of a snapshot itself, as seen by the next one.
const IoCounts& snapshot_cost() {
  // Two snapshots back to back differ only by the reading of the first, which the kernel counts
  // after it has produced that first text. Measured once and kept for the whole process.
  static const IoCounts cost = [] {
    const IoCounts first = read_proc_io();
    return difference(read_proc_io(), first);
  }();
  return cost;
}

}  // namespace

IoCounts thread_io() {
  // Called for its effect: the first call takes its calibrating snapshots here, ahead of the one
  // returned, so they stay out of the interval that starts with it.
  snapshot_cost();
  return read_proc_io();
}

IoCounts io_since(const IoCounts& before) {
  // With 100 read calls before, 1 for the first snapshot and 4 for the work, the second shows 105:
  // raw is 5, and taking off the snapshot's 1 leaves 4.
  const IoCounts raw = difference(read_proc_io(), before);
  return difference(raw, snapshot_cost());
}

StandardOutputTo::StandardOutputTo(int fd, int redirected) : redirected_(redirected) {
  // Text still buffered by stdio belongs to the old target, so it must leave before the descriptor
  // changes. The same flush in the destructor sends text printed within the scope to fd. The
  // caller keeps ownership of fd, which is not closed here.
  std::fflush(nullptr);
  saved_ = ::dup(redirected_);
  ::dup2(fd, redirected_);
}

StandardOutputTo::~StandardOutputTo() {
  std::fflush(nullptr);
  ::dup2(saved_, redirected_);
  ::close(saved_);
}

// Sorts its own copy, so the caller's order stays. {3, 1, 2} gives 2, {4, 1, 3, 2} gives (2 + 3) /
// 2 = 2.5, and no values give 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double milliseconds_now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

void print_figure(std::string_view name, std::string_view value, std::string_view limit, std::string_view verdict) {
  std::string line = "  " + std::string(name) + ' ';
  // Dots fill up to column 52: a name of 20 characters makes 23 with its blanks, so 29 dots
  // follow. A longer name gets no dots and pushes its value to the right.
  if (line.size() < 52) line.append(52 - line.size(), '.');
  line += ' ';
  line += value;
  if (!limit.empty()) {
    if (line.size() < 70) line.append(70 - line.size(), ' ');
    line += "  ";
    line += limit;
  }
  if (!verdict.empty()) line += "  " + std::string(verdict);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void print_note(std::string_view text) {
  // A string_view need not end in a zero byte, so the length is passed along with the pointer.
  std::printf("    %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stdout);
}

void print_heading(std::string_view text) {
  std::printf("\n%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stdout);
}

std::string fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string within(double value, double limit) { return value <= limit ? "ok" : "OVER THE LIMIT"; }

std::string meets_goal(double value, double goal) { return value <= goal ? "ok" : "goal missed"; }

int run_quietly(const std::vector<std::string>& arguments, const std::string& log, const std::string& input) {
  std::vector<char*> argv;
  // The pointers borrow from `arguments`, which outlives the spawn. The list needs at least the
  // program's name, as argv[0] is what gets started.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Must follow the opening of the log, because the actions run in order and standard error is to
  // share that descriptor.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t child = 0;
  const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR only means waiting again.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // This is the raw wait status, not the exit code: 0 means a normal exit with code 0, while exit
  // code 1 arrives as 256 on Linux.
  return status;
}

}  // namespace karvent::bench
