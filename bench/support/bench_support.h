// SPDX-License-Identifier: MIT
// What the measuring programs share: scratch catalogues on disk, the
// per-thread I/O counters of the kernel, medians, and one layout for every
// figure printed beside its limit.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/shell_runner.h"

namespace karvent {
struct Program;
}

namespace karvent::bench {

// For measuring what runs no command text.
class NoShell : public ShellRunner {
 public:
  int run(const std::string&) override { return 0; }
  int run_in(const std::string&, const std::string&) override { return 0; }
};

// The configuration the measurements run with: the given editor, a pager
// that shows nothing, zip and unzip, and data_directory as directory 1.
std::vector<std::string> config_lines(const std::string& editor, const std::string& data_directory);

// Makes data_directory hold an index file of index_bytes(active_count) and
// opens it as the program's data directory 1.
void open_catalogue(Program& program, const std::filesystem::path& data_directory, int active_count,
                    const std::string& editor = "true");

// A fresh directory in `parent`, removed with everything in it at the end.
// /tmp may be a tmpfs, where a sync costs nothing: what measures syncs
// makes its directory on the file system the data would lie on.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::string_view purpose, const std::filesystem::path& parent = "/tmp");
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, std::string_view bytes);

// One 31-byte index record: the flag and the description, blank-padded.
std::string index_record(char status, std::string_view description);

// A description of exactly 30 characters that differs from entry to entry.
std::string full_description(int n);

// A description of 5 to 30 characters, its length growing with n over
// the 36 entries of a page, as a user's own descriptions run.
std::string varied_description(int n);

// The 999 records of an index just initialised, except that entries
// 1 to active_count are active with description(n).
std::string index_bytes(int active_count, std::string (*description)(int) = full_description);

// KARVENT.CFG of eleven CR LF lines.
void write_config_file(const std::filesystem::path& path, const std::vector<std::string>& lines);

// A text of the given size that compresses about as plain prose does.
std::string sample_text(int seed, size_t size);

// The calling thread's counters from /proc/thread-self/io: system calls of
// the read and write families, and the bytes they moved.
struct IoCounts {
  long long read_calls = 0;
  long long write_calls = 0;
  long long read_bytes = 0;
  long long written_bytes = 0;
};
IoCounts thread_io();
// What the calling thread did between two snapshots, less the read that
// took the first one.
IoCounts io_since(const IoCounts& before);

// Standard output (or another of the standard descriptors), and with it
// what child programs print there, goes to fd until the end of the scope.
class StandardOutputTo {
 public:
  explicit StandardOutputTo(int fd, int redirected = 1);
  ~StandardOutputTo();
  StandardOutputTo(const StandardOutputTo&) = delete;
  StandardOutputTo& operator=(const StandardOutputTo&) = delete;

 private:
  int redirected_;
  int saved_ = -1;
};

double median(std::vector<double> values);

// The monotonic clock, in ms.
double milliseconds_now();

// "  name .......... value  limit  verdict", one line per figure; the limit
// reads "limit N" for a count, "goal N" for a timing.
void print_figure(std::string_view name, std::string_view value, std::string_view limit = "",
                  std::string_view verdict = "");
void print_note(std::string_view text);
void print_heading(std::string_view text);

std::string fixed(double value, int decimals);
// The verdict of a count against a limit it must not pass ("ok" or "OVER
// THE LIMIT"), and of a timing against its goal ("ok" or "goal missed"):
// timings move with the machine's load, so only counts fail a run.
std::string within(double value, double limit);
std::string meets_goal(double value, double goal);

// Runs a program to its end (stdin from `input`, output to the log or
// /dev/null) and gives its wait status; -1 when it could not start.
int run_quietly(const std::vector<std::string>& arguments, const std::string& log = "/dev/null",
                const std::string& input = "/dev/null");

}  // namespace karvent::bench
