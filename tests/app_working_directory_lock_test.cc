// SPDX-License-Identifier: MIT
// One catalogue per working directory: the working copies of the texts live
// there, so KARVENT.CFG is held locked for the whole run. A second start
// there ends with 70 naming the first, and --init and --from-dos, which
// would change what it runs on, refuse and change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "app/config_file.h"
#include "app/program.h"
#include "app/program_run.h"
#include "base/fatal_error.h"
#include "setup/from_dos.h"
#include "setup/init_catalogue.h"
#include "support/fatal_error_number.h"
#include "support/lock_holder.h"
#include "support/recording_shell_runner.h"
#include "support/screen_model.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConfig = "editor\r\nviewer\r\nunzip -o -qq\r\nzip -q\r\n\r\n\r\ndata/\r\n\r\n\r\n\r\n\r\n";
constexpr const char* kQuitFirst = "Quit that catalogue first: only one at a time may use a working directory.";

std::string in_use_by(pid_t holder) {
  return " is in use by another karvent (process " + std::to_string(holder) + ").";
}

class WorkingDirectoryLock : public ::testing::Test {
 protected:
  WorkingDirectoryLock() { dir.enter(); }

  // A catalogue in `folder` under the temporary directory, entered.
  void make_catalogue_in(const fs::path& folder) {
    fs::create_directories(folder / "data");
    fs::current_path(folder);
    write_file("KARVENT.CFG", kConfig);
  }

  std::string config_path() const { return (fs::current_path() / "KARVENT.CFG").string(); }

  TempDir dir;
};

TEST_F(WorkingDirectoryLock, TheRunHoldsKarventCfgUntilShutDown) {
  make_catalogue_in(dir.path());
  ScreenModel screen;
  RecordingShellRunner shell;
  Program program{screen, shell};
  screen.type("n");
  screen.type("q");
  run_program(program);
  EXPECT_EQ(seen_holder("KARVENT.CFG"), ::getpid());
  shut_down(program);
  EXPECT_EQ(seen_holder("KARVENT.CFG"), std::nullopt);
}

// Short and long working directories: the line names the whole path, cut
// from the front where the row would not hold it.
struct PlaceCase {
  std::string name;
  std::string folder;  // under the temporary directory
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class SecondStart : public WorkingDirectoryLock, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(SecondStart, EndsWith70NamingTheHolderOnOneRow) {
  make_catalogue_in(dir.path() / GetParam().folder);
  LockHolder holder("KARVENT.CFG");
  ScreenModel screen;
  RecordingShellRunner shell;
  Program program{screen, shell};
  std::optional<FatalError> failure;
  try {
    run_program(program);
  } catch (const FatalError& error) {
    failure = error;
  }
  ASSERT_TRUE(failure.has_value()) << "the second start did not fail";
  EXPECT_FALSE(program.index.is_open());
  EXPECT_EQ(fatal_error_exit(program, *failure), 70);

  const std::string ending = in_use_by(holder.pid());
  std::string line = config_path() + ending;
  if (line.size() > 80) line = "..." + line.substr(line.size() - 77);
  EXPECT_EQ(screen.row_trimmed(5), "The program got an error code of:  70");
  EXPECT_EQ(screen.row_trimmed(12), line);
  EXPECT_EQ(screen.row_trimmed(13), kQuitFirst);
  EXPECT_EQ(screen.row_trimmed(14), "");
  EXPECT_FALSE(fs::exists("data/KARVENT.KEY")) << "the index was opened";
}

INSTANTIATE_TEST_SUITE_P(Places, SecondStart,
                         ::testing::Values(PlaceCase{"Short", "c"},
                                           PlaceCase{"Long", std::string(60, 'n') + "/" + std::string(40, 'o')}),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// A KARVENT.CFG that can only be read holds a read lock, which a second
// reader's read lock does not meet; the second start must end all the same.
// Run as a user, so that the permissions bind also when the tests run as root.
TEST_F(WorkingDirectoryLock, AReadOnlyKarventCfgStillKeepsASecondCatalogueOut) {
  make_catalogue_in(dir.path());
  ::chmod("KARVENT.CFG", 0444);
  ::chmod(dir.path().c_str(), 0755);
  const auto as_a_user = [&] {
    if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(2);
    ConfigFile first;
    first.open();
    if (first.read_lines()[6] != "data/") std::_Exit(3);
    const pid_t second = ::fork();
    if (second == 0) {
      ConfigFile again;
      try {
        again.open();
      } catch (const FatalError& error) {
        const bool names_first = error.advice().at(0).ends_with(in_use_by(::getppid()));
        std::_Exit(error.number() == 70 && names_first ? 0 : 4);
      }
      std::_Exit(5);
    }
    int status = 0;
    ::waitpid(second, &status, 0);
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 6);
  };
  EXPECT_EXIT(as_a_user(), ::testing::ExitedWithCode(0), "");
}

// While --from-dos converts, its lock (of the open file, which names no
// process) keeps a catalogue from starting on what is half converted.
TEST_F(WorkingDirectoryLock, ACatalogueDoesNotStartWhileSetUpHoldsKarventCfg) {
  make_catalogue_in(dir.path());
  ConfigChangeLock setup_lock;
  ASSERT_EQ(setup_lock.take(), std::nullopt);
  ConfigFile config;
  try {
    config.open();
    FAIL() << "a catalogue started while set-up held KARVENT.CFG";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.number(), 70);
    EXPECT_TRUE(error.advice().at(0).ends_with("KARVENT.CFG is in use by another karvent.")) << error.advice().at(0);
  }
  EXPECT_FALSE(config.is_open());
}

// --init and --from-dos where a catalogue runs: a plain refusal naming it,
// a status that is not 0, and not one byte changed.
struct SetUpCase {
  std::string name;
  std::function<int(std::ostream&, std::ostream&)> run;
  std::string config;
  std::string advice;  // the line after the one naming the holder
};

void PrintTo(const SetUpCase& c, std::ostream* out) { *out << c.name; }

class SetUpWhileHeld : public WorkingDirectoryLock, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(SetUpWhileHeld, RefusesNamingTheCatalogueAndChangesNothing) {
  const SetUpCase& c = GetParam();
  fs::create_directory("data");
  write_file("KARVENT.CFG", c.config);
  const std::map<std::string, std::string> before = tree_here();
  LockHolder holder("KARVENT.CFG");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_NE(c.run(out, err), 0);
  // A line too long for 80 columns goes on on the next, indented by four blanks.
  std::string joined = err.str();
  for (std::size_t at; (at = joined.find("\n    ")) != std::string::npos;) joined.replace(at, 5, " ");
  std::istringstream lines(joined);
  std::string first;
  std::string second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_TRUE(first.ends_with(config_path() + in_use_by(holder.pid()))) << err.str();
  EXPECT_EQ(second, c.advice) << err.str();
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(tree_here(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Options, SetUpWhileHeld,
    ::testing::Values(SetUpCase{"Init", [](std::ostream& out, std::ostream& err) { return init_catalogue(out, err); },
                                kConfig, "karvent: quit that catalogue first; nothing was changed."},
                      SetUpCase{
                          "FromDos",
                          [](std::ostream& out, std::ostream& err) { return convert_from_dos(std::nullopt, out, err); },
                          "EDLIN\r\nTYPE\r\nPKUNZIP -o\r\nPKZIP\r\n\r\n\r\nC:\\KARVENT\\DATA\\\r\n\r\n\r\n\r\n\r\n",
                          "karvent --from-dos: Quit that catalogue first, then run karvent --from-dos again."}),
    [](const ::testing::TestParamInfo<SetUpCase>& info) { return info.param.name; });

}  // namespace
}  // namespace karvent
