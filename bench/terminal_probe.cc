// SPDX-License-Identifier: MIT
// The catalogue's screen through the real terminal console, counted exactly:
// the writes and bytes of one main-screen redraw, what the bytes beyond the
// drawn characters are spent on, and the system calls SET and a search make
// for each record.
//
//   karvent_terminal_probe [SAMPLE_DIR]    prints every figure; SAMPLE_DIR is
//                                          a catalogue made by
//                                          scripts/prepare-sample
//   karvent_terminal_probe set yes|no      one SET, confirmed or not, or one
//   karvent_terminal_probe search all|one  search over 999 records or one,
//                                          and nothing else: strace counts
//                                          every system call of it
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/command_loop.h"
#include "catalogue/program.h"
#include "app/program_run.h"
#include "base/cp437.h"
#include "entries/initialise_index.h"
#include "index/index_file.h"
#include "support/screen_model.h"
#include "screen/terminal_console.h"
#include "search/description_search.h"
#include "setup/init_catalogue.h"
#include "support/bench_support.h"
#include "support/redraw_floor.h"
#include "support/screen_model.h"
#include "support/vt_screen.h"

namespace karvent::bench {
namespace {

constexpr int kRedrawsMeasured = 10;
constexpr int kLargestWrite = 3000;
constexpr double kFloorGoal = 1.15;              // bytes of a redraw against its floor
constexpr int kSearchedRecords = kCapacity - 1;  // a search over all, less one over entry 1 alone

// A pseudo-terminal whose far end types the replies, as a person would: the
// terminal echoes them, not the program, so the program's output holds only
// what it draws.
class TypingTerminal {
 public:
  TypingTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    device_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device_ < 0) throw std::runtime_error("cannot open the pseudo-terminal");
  }
  ~TypingTerminal() {
    ::close(device_);
    ::close(master_);
  }
  TypingTerminal(const TypingTerminal&) = delete;
  TypingTerminal& operator=(const TypingTerminal&) = delete;

  int device() const { return device_; }
  void type(std::string_view keys) {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      throw std::runtime_error("cannot type into the pseudo-terminal");
  }

 private:
  int master_ = -1;
  int device_ = -1;
};

// A pipe in packet mode, drained by a thread of its own: every write of up
// to 4096 bytes comes out as one piece, so each write can be looked at.
class PacketPipe {
 public:
  PacketPipe() {
    int ends[2];
    if (::pipe2(ends, O_DIRECT | O_CLOEXEC) != 0) throw std::runtime_error("no packet pipe");
    read_end_ = ends[0];
    write_end_ = ends[1];
    reader_ = std::thread([this] {
      std::vector<char> buffer(65536);
      ssize_t got = 0;
      while ((got = ::read(read_end_, buffer.data(), buffer.size())) > 0)
        writes_.emplace_back(buffer.data(), static_cast<size_t>(got));
    });
  }
  ~PacketPipe() {
    close_write_end();
    if (reader_.joinable()) reader_.join();
    ::close(read_end_);
  }
  PacketPipe(const PacketPipe&) = delete;
  PacketPipe& operator=(const PacketPipe&) = delete;

  int write_end() const { return write_end_; }
  void close_write_end() {
    if (write_end_ >= 0) ::close(write_end_);
    write_end_ = -1;
  }
  // Once every copy of the write end is closed.
  std::vector<std::string> writes() {
    reader_.join();
    return writes_;
  }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
  std::thread reader_;
  std::vector<std::string> writes_;
};

struct RedrawRun {
  long long write_calls = 0;        // inside the command loop
  long long written_bytes = 0;      // inside the command loop
  std::vector<std::string> writes;  // every write, the console's last one included
};

// A program on the real terminal console, the replies `typed` on a
// terminal (which echoes them, so that the program's output holds only
// what it draws), its output into a packet pipe: every write of `run`.
std::vector<std::string> writes_of(const std::string& typed, const std::function<void(Program&)>& run) {
  TypingTerminal terminal;
  PacketPipe pipe;
  {
    StandardOutputTo to_pipe(pipe.write_end());
    pipe.close_write_end();
    TerminalConsole console(terminal.device(), STDOUT_FILENO);
    NoShell shell;
    Program program(console, shell);
    terminal.type(typed);
    run(program);
  }
  return pipe.writes();
}

// The command loop on a page of 36 active entries, each reply empty, so
// that every reply after the first only redraws the main screen.
RedrawRun run_redraws(int redraws, bool colour) {
  ScratchDirectory scratch("redraw");
  RedrawRun run;
  run.writes = writes_of(std::string(static_cast<size_t>(redraws), '\n') + "\x04", [&](Program& program) {
    open_catalogue(program, scratch.path() / "data", kPageSize);
    program.colour_mode = colour;
    program.redraw = true;
    const IoCounts before = thread_io();
    try {
      command_loop(program);
    } catch (const EndOfInput&) {
    }
    const IoCounts used = io_since(before);
    run.write_calls = used.write_calls;
    run.written_bytes = used.written_bytes;
  });
  return run;
}

// The screen model, counting the characters the commands draw, in the bytes
// the terminal receives for them.
class CountingScreen : public ScreenModel {
 public:
  void print(std::string_view text) override {
    drawn_bytes_ += static_cast<long long>(cp437_to_utf8(text).size());
    ScreenModel::print(text);
  }
  std::string read_line() override {
    drawn_before_read_.push_back(drawn_bytes_);
    return ScreenModel::read_line();
  }
  // Between the first read and the second: one redraw after a command.
  long long drawn_in_one_redraw() const { return drawn_before_read_.at(2) - drawn_before_read_.at(1); }

 private:
  long long drawn_bytes_ = 0;
  std::vector<long long> drawn_before_read_;
};

long long characters_drawn_per_redraw() {
  ScratchDirectory scratch("floor");
  CountingScreen screen;
  NoShell shell;
  Program program(screen, shell);
  open_catalogue(program, scratch.path() / "data", kPageSize);
  program.colour_mode = true;
  program.redraw = true;
  for (int k = 0; k < 2; ++k) screen.type("");
  try {
    command_loop(program);
  } catch (const EndOfInput&) {
  }
  return screen.drawn_in_one_redraw();
}

struct Spending {
  int count = 0;
  long long bytes = 0;
};

// The bytes of one write, sorted by what they do on the terminal.
std::map<std::string, Spending> spending_of(std::string_view bytes) {
  std::map<std::string, Spending> spent;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t start = at;
    std::string kind = "text";
    if (bytes[at] == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      at += 2;
      while (at < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[at])) || bytes[at] == ';')) ++at;
      const char final_byte = at < bytes.size() ? bytes[at++] : '?';
      kind = final_byte == 'H' || final_byte == 'C' ? "cursor moves"
             : final_byte == 'm'                    ? "colour changes"
             : final_byte == 'J'                    ? "screen clears"
                                                    : "other sequences";
    } else if (bytes[at] == '\x1b') {
      at += 2;
      kind = "other sequences";
    } else if (bytes.substr(at, 2) == "\r\n") {
      at += 2;
      kind = "line ends";
    } else {
      ++at;
    }
    Spending& spending = spent[kind];
    if (kind != "text" || spending.count == 0) ++spending.count;
    spending.bytes += static_cast<long long>(at - start);
  }
  return spent;
}

// The floor of writes[n] (support/redraw_floor.h), a screen that starts
// with a clear: what a terminal must be sent at the least to show what it
// shows after it, from what the writes before it left.
RedrawFloor floor_of(const std::vector<std::string>& writes, size_t n) {
  VtScreen vt;
  vt.feed("\x1b[1;24r");  // the scroll region the console sets on a terminal
  for (size_t k = 0; k < n; ++k) vt.feed(writes[k]);
  const int foreground = vt.foreground();
  const int background = vt.background();
  vt.feed(writes[n]);
  // Row 25 is never written: it holds the blank the clear left.
  return redraw_floor(vt, vt.cell(kScreenRows, 1).background, foreground, background);
}

// False when a count passed its limit.
bool report_redraw(bool colour) {
  print_heading(std::string("Main-screen redraw, real terminal console into a pipe, ") +
                (colour ? "colour" : "monochrome") + ", 36 active entries");
  const RedrawRun run = run_redraws(kRedrawsMeasured, colour);
  // writes[0] is the first drawing, 1 to N the redraws, the last one the console's restore.
  const bool whole_writes =
      static_cast<long long>(run.writes.size()) == run.write_calls + 1 && run.write_calls == kRedrawsMeasured + 1;
  const double writes_per_redraw = static_cast<double>(run.write_calls) / (kRedrawsMeasured + 1);
  print_figure("write calls per redraw (/proc syscw)", fixed(writes_per_redraw, 2), "limit exactly 1",
               run.write_calls == kRedrawsMeasured + 1 ? "ok" : "NOT ONE WRITE");
  if (!whole_writes) {
    print_note("the writes did not come out one per redraw; bytes are an average");
    print_figure("bytes per write (average)", fixed(static_cast<double>(run.written_bytes) / run.write_calls, 0));
    return false;
  }
  long long smallest = run.writes[1].size();
  long long largest = smallest;
  for (int k = 1; k <= kRedrawsMeasured; ++k) {
    smallest = std::min<long long>(smallest, run.writes[k].size());
    largest = std::max<long long>(largest, run.writes[k].size());
  }
  print_figure("bytes per redraw", std::to_string(largest) + (smallest != largest ? " (varies)" : ""),
               "limit " + std::to_string(kLargestWrite), within(static_cast<double>(largest), kLargestWrite));
  const RedrawFloor floor = floor_of(run.writes, 1);
  print_figure("floor: text, least cursor and colour sequences", std::to_string(floor.total()));
  print_note("of which text " + std::to_string(floor.text) + ", cursor " + std::to_string(floor.cursor) + ", colour " +
             std::to_string(floor.colour) + ", clear " + std::to_string(floor.clear));
  const double over_floor = static_cast<double>(largest) / static_cast<double>(floor.total());
  print_figure("bytes / floor", fixed(over_floor, 2) + " x", "limit " + fixed(kFloorGoal, 2) + " x",
               within(over_floor, kFloorGoal));
  if (colour) print_figure("the characters the commands print", std::to_string(characters_drawn_per_redraw()));
  for (const auto& [kind, spending] : spending_of(run.writes[1])) {
    const std::string value =
        std::to_string(spending.bytes) + " bytes" + (kind == "text" ? "" : " in " + std::to_string(spending.count));
    print_figure("  " + kind, value);
  }
  print_figure("first drawing (no row-23 clearing)", std::to_string(run.writes[0].size()) + " bytes");
  return run.write_calls == kRedrawsMeasured + 1 && largest <= kLargestWrite && over_floor <= kFloorGoal;
}

// The working directory, for the scope of one run.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& directory) : start_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~InDirectory() { std::filesystem::current_path(start_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path start_;
};

// A catalogue as its user starts it: the real start-up in the catalogue's
// directory, on a terminal where the colour answer is typed, then an empty
// reply for each redraw, then the end of input. Every write, in order: the
// banner with the colour question, the first main screen, each redraw, and
// the end.
std::vector<std::string> run_session(const std::filesystem::path& directory, bool colour, int redraws) {
  InDirectory in_catalogue(directory);
  const std::string typed = std::string(colour ? "y\n" : "n\n") + std::string(static_cast<size_t>(redraws), '\n');
  return writes_of(typed + "\x04", [](Program& program) {
    try {
      run_program(program);
    } catch (const EndOfInput&) {
    }
    shut_down(program);
  });
}

struct Catalogue {
  std::string name;
  std::filesystem::path directory;
};

// A catalogue of data directory data/ whose index is `index`.
std::filesystem::path catalogue_of(const std::filesystem::path& directory, const std::string& index) {
  std::filesystem::create_directories(directory / "data");
  write_config_file(directory / "KARVENT.CFG", config_lines("true", "data/"));
  write_file(directory / "data" / std::string(kIndexFileName), index);
  return directory;
}

std::filesystem::path new_catalogue(const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory);
  InDirectory in_catalogue(directory);
  std::ostringstream out;
  std::ostringstream err;
  if (init_catalogue(out, err) != 0) throw std::runtime_error("karvent --init failed: " + err.str());
  return directory;
}

// False when a figure passed its limit.
bool report_main_screen(const Catalogue& catalogue, bool colour) {
  const std::vector<std::string> writes = run_session(catalogue.directory, colour, 2);
  if (writes.size() < 4) throw std::runtime_error("the session made " + std::to_string(writes.size()) + " writes");
  bool within_limits = true;
  for (const size_t n : {1, 2}) {
    const RedrawFloor floor = floor_of(writes, n);
    const double over_floor = static_cast<double>(writes[n].size()) / static_cast<double>(floor.total());
    print_figure(
        "  " + catalogue.name + (colour ? ", colour" : ", monochrome") + (n == 1 ? ": first main screen" : ": redraw"),
        std::to_string(writes[n].size()) + " / " + std::to_string(floor.total()) + " = " + fixed(over_floor, 2) + " x",
        "limit " + fixed(kFloorGoal, 2) + " x", within(over_floor, kFloorGoal));
    within_limits = within_limits && over_floor <= kFloorGoal;
  }
  return within_limits;
}

bool report_main_screens(const std::optional<std::filesystem::path>& sample) {
  print_heading("Main screens of real catalogues, real start-up and terminal console into a pipe: bytes / floor");
  print_note("the first main screen follows the colour answer; the redraw follows an empty command");
  ScratchDirectory scratch("catalogues");
  std::vector<Catalogue> catalogues = {
      {"36 of 30 characters", catalogue_of(scratch.path() / "full", index_bytes(kPageSize))},
      {"36 of 5 to 30 characters", catalogue_of(scratch.path() / "varied", index_bytes(kPageSize, varied_description))},
      {"--init", new_catalogue(scratch.path() / "init")},
  };
  if (sample) {
    catalogues.push_back({"the sample", *sample});
  } else {
    print_note("no sample catalogue given (bench/run makes one with scripts/prepare-sample)");
  }
  bool within_limits = true;
  for (const Catalogue& catalogue : catalogues)
    for (const bool colour : {true, false}) within_limits = report_main_screen(catalogue, colour) && within_limits;
  return within_limits;
}

struct Replies {
  void (*command)(Program&);
  std::string typed;
};

// One command through the real console: replies from a pipe, output to
// /dev/null, the index in a scratch catalogue. Gives the thread's counts.
IoCounts run_on_terminal(const Replies& replies) {
  ScratchDirectory scratch("records");
  int input[2];
  if (::pipe(input) != 0) throw std::runtime_error("no pipe");
  if (::write(input[1], replies.typed.data(), replies.typed.size()) != static_cast<ssize_t>(replies.typed.size()))
    throw std::runtime_error("cannot write the replies");
  ::close(input[1]);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  IoCounts used;
  {
    TerminalConsole console(input[0], nowhere);
    NoShell shell;
    Program program(console, shell);
    open_catalogue(program, scratch.path() / "data", kPageSize);
    program.colour_mode = true;
    const IoCounts before = thread_io();
    replies.command(program);
    console.flush();
    used = io_since(before);
  }
  ::close(nowhere);
  ::close(input[0]);
  return used;
}

const std::map<std::string, Replies>& probes() {
  static const std::map<std::string, Replies> all = {
      {"set yes", {initialise_index, "y\ny\n"}},
      {"set no", {initialise_index, "n\n"}},
      {"search all", {search_descriptions, "recipe\ny\n\n"}},  // no hit: one results prompt
      {"search one", {search_descriptions, "recipe\nn\n1\n1\n\n"}},
  };
  return all;
}

double per_record(long long with_records, long long without, int records) {
  return static_cast<double>(with_records - without) / records;
}

// Every system call of one probe, by name, as strace counts them.
std::map<std::string, long long> strace_counts(const std::string& probe) {
  ScratchDirectory scratch("strace");
  const std::string summary = (scratch.path() / "summary").string();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string word = probe.substr(probe.find(' ') + 1);
  const std::string command = probe.substr(0, probe.find(' '));
  if (run_quietly({"strace", "-f", "-c", "-o", summary, self, command, word}) != 0) return {};
  std::map<std::string, long long> counts;
  std::ifstream lines(summary);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string field; words >> field;) fields.push_back(field);
    if (fields.size() < 5 || !std::isdigit(static_cast<unsigned char>(fields[0][0]))) continue;
    counts[fields.back()] = std::stoll(fields[3]);
  }
  return counts;
}

void report_strace(const std::string& with_records, const std::string& without, int records) {
  const auto counts_with = strace_counts(with_records);
  const auto counts_without = strace_counts(without);
  if (counts_with.empty() || counts_without.empty()) {
    print_note("strace could not run: no count of every system call");
    return;
  }
  std::string by_name;
  for (const auto& [name, calls] : counts_with) {
    if (name == "total") continue;
    const auto other = counts_without.find(name);
    const double share = per_record(calls, other == counts_without.end() ? 0 : other->second, records);
    if (share >= 0.005 || share <= -0.005) by_name += " " + name + " " + fixed(share, 2);
  }
  print_figure("  every system call per record (strace -c)",
               fixed(per_record(counts_with.at("total"), counts_without.at("total"), records), 2));
  print_note("by name:" + by_name);
}

void report_records() {
  print_heading("System calls per record, real terminal console (replies from a pipe, output to /dev/null)");
  const IoCounts set_yes = run_on_terminal(probes().at("set yes"));
  const IoCounts set_no = run_on_terminal(probes().at("set no"));
  print_figure(
      "SET: read/write calls per record (/proc)",
      fixed(per_record(set_yes.read_calls + set_yes.write_calls, set_no.read_calls + set_no.write_calls, kCapacity),
            2));
  print_note("of which index writes and terminal writes: " +
             fixed(per_record(set_yes.write_calls, set_no.write_calls, kCapacity), 2));
  if (std::getenv("KARVENT_BENCH_NO_STRACE") == nullptr) report_strace("set yes", "set no", kCapacity);
  const IoCounts search_all = run_on_terminal(probes().at("search all"));
  const IoCounts search_one = run_on_terminal(probes().at("search one"));
  print_figure("search: read/write calls per record (/proc)",
               fixed(per_record(search_all.read_calls + search_all.write_calls,
                                search_one.read_calls + search_one.write_calls, kSearchedRecords),
                     2));
  if (std::getenv("KARVENT_BENCH_NO_STRACE") == nullptr) report_strace("search all", "search one", kSearchedRecords);
}

}  // namespace
}  // namespace karvent::bench

int main(int argc, char** argv) {
  using namespace karvent::bench;
  try {
    if (argc == 3) {
      const auto probe = probes().find(std::string(argv[1]) + ' ' + argv[2]);
      if (probe == probes().end()) {
        std::fprintf(stderr, "usage: karvent_terminal_probe [SAMPLE_DIR | set yes|set no|search all|search one]\n");
        return 2;
      }
      run_on_terminal(probe->second);
      return 0;
    }
    const bool colour_within_limits = report_redraw(true);
    bool within_limits = report_redraw(false) && colour_within_limits;
    std::optional<std::filesystem::path> sample;
    if (argc == 2) sample = std::filesystem::absolute(argv[1]);
    within_limits = report_main_screens(sample) && within_limits;
    report_records();
    return within_limits ? 0 : 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "karvent_terminal_probe: %s\n", failure.what());
    return 1;
  }
}
