// SPDX-License-Identifier: MIT
// One catalogue per working directory: the working copies of the texts live
// there, so the run holds the lock file KARVENT.LCK, which nothing renames,
// for the whole run. A second start there ends with 70 naming the holder as
// it is (a catalogue, a --from-dos conversion), whatever an editor did to
// KARVENT.CFG; --init and --from-dos, which would change what it runs on,
// refuse and change nothing; two working directories that share one
// KARVENT.CFG through a link are two catalogues.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "catalogue/config_file.h"
#include "catalogue/program.h"
#include "app/program_run.h"
#include "catalogue/working_directory_lock.h"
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
constexpr const char* kLetItEnd = "Let it end first: only one at a time may work in a working directory.";

std::string held_by(const std::string& who, pid_t holder) {
  return " is held by " + who + ", process " + std::to_string(holder) + ".";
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

  std::string lock_path() const { return (fs::current_path() / "KARVENT.LCK").string(); }

  // The fatal error a start meets, where it meets one.
  std::optional<FatalError> start(Program& program) {
    try {
      run_program(program);
    } catch (const FatalError& error) {
      return error;
    } catch (const EndOfInput&) {
    }
    return std::nullopt;
  }

  TempDir dir;
};

TEST_F(WorkingDirectoryLock, TheRunHoldsTheLockFileUntilShutDown) {
  make_catalogue_in(dir.path());
  ScreenModel screen;
  RecordingShellRunner shell;
  Program program{screen, shell};
  screen.type("n");
  screen.type("q");
  run_program(program);
  EXPECT_EQ(read_file("KARVENT.LCK"), "catalogue " + std::to_string(::getpid()) + "\n");
  EXPECT_EQ(working_directory_holder(), "another karvent, process " + std::to_string(::getpid()));
  shut_down(program);
  EXPECT_EQ(working_directory_holder(), std::nullopt);
  EXPECT_TRUE(fs::exists("KARVENT.LCK")) << "a lock file removed could be locked twice";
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
  WorkingDirectoryHolder holder(LockHolder::kCatalogue);
  ScreenModel screen;
  RecordingShellRunner shell;
  Program program{screen, shell};
  const std::optional<FatalError> failure = start(program);
  ASSERT_TRUE(failure.has_value()) << "the second start did not fail";
  EXPECT_FALSE(program.index.is_open());
  EXPECT_EQ(fatal_error_exit(program, *failure), 70);

  std::string line = lock_path() + held_by("another karvent", holder.pid());
  if (line.size() > 80) line = "..." + line.substr(line.size() - 77);
  EXPECT_EQ(screen.row_trimmed(5), "The program got an error code of:  70");
  EXPECT_EQ(screen.row_trimmed(12), line);
  EXPECT_EQ(screen.row_trimmed(13), kLetItEnd);
  EXPECT_EQ(screen.row_trimmed(14), "");
  EXPECT_FALSE(fs::exists("data/KARVENT.KEY")) << "the index was opened";
}

INSTANTIATE_TEST_SUITE_P(Places, SecondStart,
                         ::testing::Values(PlaceCase{"Short", "c"},
                                           PlaceCase{"Long", std::string(60, 'n') + "/" + std::string(40, 'o')}),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// An editor that saves KARVENT.CFG by renaming a new file over it (vim)
// takes nothing away: the lock is on a file that nothing renames.
TEST_F(WorkingDirectoryLock, AConfigurationSavedByRenameStillKeepsASecondCatalogueOut) {
  make_catalogue_in(dir.path());
  ScreenModel screen;
  RecordingShellRunner shell;
  Program first{screen, shell};
  screen.type("n");
  screen.type("q");
  run_program(first);
  write_file("KARVENT.CFG.new", kConfig);
  fs::rename("KARVENT.CFG.new", "KARVENT.CFG");
  const pid_t second = ::fork();
  if (second == 0) {
    ScreenModel second_screen;
    Program again{second_screen, shell};
    const std::optional<FatalError> failure = start(again);
    std::_Exit(failure && failure->number() == 70 ? 0 : 1);
  }
  int status = -1;
  ::waitpid(second, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a second catalogue started";
  shut_down(first);
}

// Each working directory has its working copies: two of them that share
// one KARVENT.CFG through a link are two catalogues, each of its own.
TEST_F(WorkingDirectoryLock, TwoWorkingDirectoriesSharingALinkedConfigurationAreTwoCatalogues) {
  make_catalogue_in(dir.path() / "one");
  fs::create_directories(dir.path() / "two" / "data");
  fs::create_symlink(dir.path() / "one" / "KARVENT.CFG", dir.path() / "two" / "KARVENT.CFG");
  WorkingDirectoryHolder first(LockHolder::kCatalogue);
  fs::current_path(dir.path() / "two");
  ScreenModel screen;
  RecordingShellRunner shell;
  Program second{screen, shell};
  screen.type("n");
  screen.type("q");
  EXPECT_EQ(start(second), std::nullopt);
  shut_down(second);
}

// While --from-dos converts, its lock keeps a catalogue from starting on
// what is half converted, and the refusal names the conversion.
TEST_F(WorkingDirectoryLock, ACatalogueDoesNotStartWhileAConversionHoldsTheWorkingDirectory) {
  make_catalogue_in(dir.path());
  WorkingDirectoryHolder conversion(LockHolder::kConversion);
  ScreenModel screen;
  RecordingShellRunner shell;
  Program program{screen, shell};
  const std::optional<FatalError> failure = start(program);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number(), 70);
  EXPECT_EQ(failure->utf8_advice().at(0), lock_path() + held_by("a --from-dos conversion", conversion.pid()));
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
  WorkingDirectoryHolder holder(LockHolder::kCatalogue);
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
  EXPECT_TRUE(first.ends_with(lock_path() + held_by("another karvent", holder.pid()))) << err.str();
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
