// SPDX-License-Identifier: MIT
// The real catalogue holds the working directory's lock file while it
// runs, and only then: a second one started in the same working directory
// ends with 70 naming the first, and every way out gives the lock up.
#include "catalogue/working_directory_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/lock_holder.h"
#include "support/real_catalogue.h"

namespace karvent {
namespace {

// Checks with real processes who holds the working directory's lock and when it is free again. The
// fixture writes a configuration and moves the test process itself into the catalogue's working
// directory, because the lock helpers are given no path and depend on the current directory. From
// there a test either sets up a holder and starts a catalogue against it, or lets a catalogue take
// the lock, ends it by its replies or a signal, and asks for the holder afterwards.
const std::array<std::string, 11> kLines = {"true", "true", "unzip -o -qq", "zip -q", "", "", "data/", "", "", "", ""};

class WorkingDirectoryLock : public ::testing::Test {
 protected:
  WorkingDirectoryLock() {
    std::filesystem::create_directory(catalogue.path_of("data"));
    catalogue.write_config(kLines);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(catalogue.working_directory());
  }
  // Runs before the members are destroyed, so the test process has left the working directory by
  // the time catalogue goes.
  ~WorkingDirectoryLock() override { std::filesystem::current_path(previous_); }

  std::filesystem::path previous_;

  RealCatalogue catalogue;
};

TEST_F(WorkingDirectoryLock, ASecondCatalogueInTheSameWorkingDirectoryEndsWith70NamingTheFirst) {
  WorkingDirectoryHolder first(LockHolder::kCatalogue);
  const ProcessEnd end = catalogue.run({"n", "q"});
  EXPECT_EQ(end.exit_status, 70) << catalogue.output();
  const std::string line = "KARVENT.LCK is held by another karvent, process " + std::to_string(first.pid()) + ".";
  EXPECT_NE(catalogue.output().find(line), std::string::npos) << catalogue.output();
  EXPECT_NE(catalogue.output().find("only one at a time may work in a working directory."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(catalogue.path_of("data/KARVENT.KEY"))) << "it went on to open the index";
}

// The shell that O hands the line to lists its own open files and its
// parent's, the catalogue's.
TEST_F(WorkingDirectoryLock, IsHeldByTheCatalogueAndByNoProgramItStarts) {
  // $$ is the shell's own process number even though ls does the listing, and $PPID is that of the
  // shell's parent, so ls shows the files of those two and not its own.
  const ProcessEnd end =
      catalogue.run({"n", "o", "ls -l /proc/$$/fd > child.txt; ls -l /proc/$PPID/fd > parent.txt", "", "q"});
  ASSERT_EQ(end.exit_status, 0) << catalogue.output();
  const std::string child = read_file(catalogue.path_of("child.txt"));
  const std::string parent = read_file(catalogue.path_of("parent.txt"));
  EXPECT_NE(parent.find("KARVENT.LCK"), std::string::npos) << parent;
  // Proves that the listing was really taken: an empty one would pass the two absence checks
  // below.
  EXPECT_NE(child.find("child.txt"), std::string::npos) << child;
  EXPECT_EQ(child.find("KARVENT.LCK"), std::string::npos) << child;
  EXPECT_EQ(child.find("KARVENT.CFG"), std::string::npos) << child;
}

struct WayOut {
  std::string name;
  std::vector<std::string> replies;
  std::string data_directory;  // configuration line 7
  int exit_status;
};

void PrintTo(const WayOut& c, std::ostream* out) { *out << c.name; }

class WaysOut : public WorkingDirectoryLock, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WaysOut, GiveTheLockUpSoThatTheNextStartWorks) {
  std::array<std::string, 11> lines = kLines;
  lines[6] = GetParam().data_directory;
  catalogue.write_config(lines);
  ASSERT_EQ(catalogue.run(GetParam().replies).exit_status, GetParam().exit_status) << catalogue.output();
  EXPECT_EQ(working_directory_holder(), std::nullopt) << "the working directory is still locked";
  // Only FatalError needs this: its configuration names missing/, which the fixture does not
  // create, so a second start with it would end with 76 again.
  catalogue.write_config(kLines);
  EXPECT_EQ(catalogue.run({"n", "q"}).exit_status, 0) << catalogue.output();
}

INSTANTIATE_TEST_SUITE_P(Ends, WaysOut,
                         ::testing::Values(WayOut{"Quit", {"n", "q"}, "data/", 0},
                                           WayOut{"EndOfInput", {"n"}, "data/", 0},
                                           WayOut{"FatalError", {"n", "q"}, "missing/", 76}),
                         [](const ::testing::TestParamInfo<WayOut>& info) { return info.param.name; });

// Waiting at its command prompt on an input that stays open, the catalogue
// gets SIGTERM: it ends as Q does, and the lock goes with it.
TEST_F(WorkingDirectoryLock, IsGivenUpWhenTheCatalogueIsTerminated) {
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  const std::string output = catalogue.outside("output").string();
  const pid_t karvent = ::fork();
  if (karvent == 0) {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // _Exit leaves without running the test program's exit handlers in the forked copy. Neither
    // 100 nor 101 can pass the check for 0 below.
    if (out < 0 || ::chdir(catalogue.working_directory().c_str()) != 0) std::_Exit(100);
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::close(input[1]);
    ::unsetenv("COMSPEC");
    ::execl(KARVENT_PATH, KARVENT_PATH, static_cast<char*>(nullptr));
    std::_Exit(101);
  }
  ::close(input[0]);
  ASSERT_EQ(::write(input[1], "n\n", 2), 2);
  const std::string holder = "another karvent, process " + std::to_string(karvent);
  bool held = false;
  // Polls because the child takes the lock in its own time: 100 tries 50 ms apart, about 5
  // seconds. exec keeps the process number, so the one from fork is the one to look for.
  for (int tries = 0; tries < 100 && !held; ++tries) {
    held = working_directory_holder() == holder;
    if (!held) ::usleep(50000);
  }
  // Not an ASSERT, which would return here and leave the child running and unreaped.
  EXPECT_TRUE(held) << "the catalogue never locked the working directory";
  ::kill(karvent, SIGTERM);
  int status = 0;
  ::waitpid(karvent, &status, 0);
  ::close(input[1]);
  // WIFEXITED is false where the signal itself killed the process, so this passes only if the
  // catalogue ended by its own exit with 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(output);
  EXPECT_EQ(working_directory_holder(), std::nullopt);
  EXPECT_EQ(catalogue.run({"n", "q"}).exit_status, 0) << catalogue.output();
}

}  // namespace
}  // namespace karvent
