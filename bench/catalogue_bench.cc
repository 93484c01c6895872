// How long the catalogue's own work takes, without the terminal: a main
// screen drawn from the index (36 record reads), SET's 999 record writes,
// and a search over all 999 descriptions.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/command_loop.h"
#include "app/data_directory_switch.h"
#include "app/program.h"
#include "index/initialise_index.h"
#include "screen/screen_model.h"
#include "search/description_search.h"

namespace karvent {
namespace {

class NoShell : public ShellRunner {
 public:
  void run(const std::string&) override {}
};

// A catalogue in a fresh directory under /tmp, its index initialised.
struct BenchCatalogue {
  BenchCatalogue() {
    std::string pattern = "/tmp/karvent-bench-XXXXXX";
    directory = mkdtemp(pattern.data());
    std::filesystem::create_directory(directory / "data");
    program.config_lines = {"editor", "viewer", "unzip", "zip", "", "", (directory / "data").string() + "/",
                            "", "", "", ""};
    program.data_directories[0] = program.config_lines[6];
    enter_data_directory(program, 1);
    screen.type("y");
    screen.type("y");
    initialise_index(program);
  }
  ~BenchCatalogue() {
    program.index.close();
    std::filesystem::remove_all(directory);
  }

  std::filesystem::path directory;
  ScreenModel screen;
  NoShell shell;
  Program program{screen, shell};
};

void BM_DrawMainScreen(benchmark::State& state) {
  BenchCatalogue catalogue;
  for (auto _ : state) draw_main_screen(catalogue.program);
}
BENCHMARK(BM_DrawMainScreen);

void BM_InitialiseIndex(benchmark::State& state) {
  BenchCatalogue catalogue;
  for (auto _ : state) {
    catalogue.screen.type("y");
    catalogue.screen.type("y");
    initialise_index(catalogue.program);
  }
}
BENCHMARK(BM_InitialiseIndex)->Unit(benchmark::kMillisecond);

void BM_SearchAllDescriptions(benchmark::State& state) {
  BenchCatalogue catalogue;
  for (auto _ : state) {
    catalogue.screen.type("recipe");  // no hit: one pass, one results prompt
    catalogue.screen.type("y");
    catalogue.screen.type("");
    search_descriptions(catalogue.program);
  }
}
BENCHMARK(BM_SearchAllDescriptions)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace karvent
