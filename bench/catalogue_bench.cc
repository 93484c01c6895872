// SPDX-License-Identifier: MIT
// How long the catalogue's own work takes: a main screen drawn from the
// index (36 record reads), SET's 999 record writes, and a search over all
// 999 descriptions, first on the screen model (the index's cost alone), then
// through the real terminal console writing to /dev/null, as the program
// runs them. "calls/record" counts the read and write system calls per
// record, from the kernel's counters for this thread.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/command_loop.h"
#include "catalogue/program.h"
#include "entries/initialise_index.h"
#include "screen/terminal_console.h"
#include "search/description_search.h"
#include "support/bench_support.h"
#include "support/screen_model.h"

namespace karvent::bench {
namespace {

// Typed replies for the real console: a pipe the benchmark fills before each
// command reads them.
class ReplyPipe {
 public:
  ReplyPipe() {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
    read_end_ = ends[0];
    write_end_ = ends[1];
  }
  ~ReplyPipe() {
    ::close(read_end_);
    ::close(write_end_);
  }
  ReplyPipe(const ReplyPipe&) = delete;
  ReplyPipe& operator=(const ReplyPipe&) = delete;

  int read_end() const { return read_end_; }
  void type(std::string_view replies) {
    if (::write(write_end_, replies.data(), replies.size()) != static_cast<ssize_t>(replies.size()))
      throw std::runtime_error("cannot write the replies");
  }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

// A catalogue in a scratch directory, its page of 36 entries active, drawn
// either on the screen model or on the real console.
class BenchCatalogue {
 public:
  explicit BenchCatalogue(bool on_terminal) : scratch_("bench") {
    if (on_terminal) {
      nowhere_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      terminal_ = std::make_unique<TerminalConsole>(replies_.read_end(), nowhere_);
    }
    program_ = std::make_unique<Program>(console(), shell_);
    open_catalogue(*program_, scratch_.path() / "data", kPageSize);
    program_->colour_mode = true;
  }
  ~BenchCatalogue() {
    program_.reset();
    terminal_.reset();
    if (nowhere_ >= 0) ::close(nowhere_);
  }
  BenchCatalogue(const BenchCatalogue&) = delete;
  BenchCatalogue& operator=(const BenchCatalogue&) = delete;

  Program& program() { return *program_; }
  void type(std::string_view replies_ending_in_newlines) {
    if (terminal_) {
      replies_.type(replies_ending_in_newlines);
      return;
    }
    size_t start = 0;
    for (size_t end; (end = replies_ending_in_newlines.find('\n', start)) != std::string_view::npos; start = end + 1)
      screen_.type(std::string(replies_ending_in_newlines.substr(start, end - start)));
  }

 private:
  Console& console() { return terminal_ ? static_cast<Console&>(*terminal_) : screen_; }

  ScratchDirectory scratch_;
  ReplyPipe replies_;
  int nowhere_ = -1;
  ScreenModel screen_;
  std::unique_ptr<TerminalConsole> terminal_;
  NoShell shell_;
  std::unique_ptr<Program> program_;
};

void count_calls_per_record(benchmark::State& state, const IoCounts& before, int records) {
  const IoCounts used = io_since(before);
  const double calls = static_cast<double>(used.read_calls + used.write_calls);
  state.counters["calls/record"] = calls / (static_cast<double>(state.iterations()) * records);
}

void BM_DrawMainScreen(benchmark::State& state) {
  BenchCatalogue catalogue(state.range(0) != 0);
  for (auto _ : state) {
    draw_main_screen(catalogue.program());
    catalogue.program().console.flush();
  }
}
BENCHMARK(BM_DrawMainScreen)->ArgName("terminal")->Arg(0)->Arg(1);

void BM_InitialiseIndex(benchmark::State& state) {
  BenchCatalogue catalogue(state.range(0) != 0);
  const IoCounts before = thread_io();
  for (auto _ : state) {
    catalogue.type("y\ny\n");
    initialise_index(catalogue.program());
  }
  count_calls_per_record(state, before, kCapacity);
}
BENCHMARK(BM_InitialiseIndex)->ArgName("terminal")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SearchAllDescriptions(benchmark::State& state) {
  BenchCatalogue catalogue(state.range(0) != 0);
  const IoCounts before = thread_io();
  for (auto _ : state) {
    catalogue.type("recipe\ny\n\n");  // no hit: one pass, one results prompt
    search_descriptions(catalogue.program());
  }
  count_calls_per_record(state, before, kCapacity);
}
BENCHMARK(BM_SearchAllDescriptions)->ArgName("terminal")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace karvent::bench
