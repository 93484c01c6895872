// SPDX-License-Identifier: MIT
// One catalogue per data directory: the index is locked while it is open,
// a second opener is told who holds it, and DIR to a locked index stays
// where it was with its own index still locked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/data_directory_switch.h"
#include "base/fatal_error.h"
#include "index/index_file.h"
#include "support/catalogue_fixture.h"
#include "support/fatal_error_number.h"
#include "support/lock_holder.h"

namespace karvent {
namespace {

class IndexLock : public CatalogueFixture {};

TEST_F(IndexLock, TheOpenIndexIsHeldByThisProcess) {
  EXPECT_EQ(seen_holder(index_path()), ::getpid());
  program.index.close();
  EXPECT_EQ(seen_holder(index_path()), std::nullopt);
}

TEST_F(IndexLock, ASecondOpenerGets70NamingTheIndexAndTheHolder) {
  program.index.close();
  LockingProcess holder(index_path());
  IndexFile second;
  try {
    second.open("data/KARVENT.KEY");
    FAIL() << "opened an index that another process holds";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.number(), 70);
    ASSERT_FALSE(error.advice().empty());
    EXPECT_EQ(error.advice()[0],
              "data/KARVENT.KEY is in use by another karvent (process " + std::to_string(holder.pid()) + ").");
  }
  EXPECT_FALSE(second.is_open());
  holder.release();  // the lock goes with its process
  second.open("data/KARVENT.KEY");
  EXPECT_TRUE(second.is_open());
}

TEST_F(IndexLock, StartUpOnALockedIndexIs70) {
  program.index.close();
  LockingProcess holder(index_path());
  EXPECT_EQ(fatal_error_number([&] { enter_data_directory(program, 1); }), 70);
}

TEST_F(IndexLock, DirToALockedIndexSaysSoAndStaysWithItsOwnIndexLocked) {
  std::filesystem::create_directory("two");
  LockingProcess holder((dir.path() / "two" / "KARVENT.KEY").string());
  screen.type("2");
  screen.type("");  // the message line's ENTER
  switch_data_directory(program);
  EXPECT_EQ(screen.row_trimmed(21),
            "   two/KARVENT.KEY is in use by another karvent (process " + std::to_string(holder.pid()) + "). ENTER?");
  EXPECT_EQ(program.current_data_directory, "data/");
  EXPECT_EQ(program.data_archive_path, "data/KARDATA");
  EXPECT_EQ(seen_holder(index_path()), ::getpid());
  put_record(1, 'Y', "Still here");
  EXPECT_EQ(program.index.read_record(1).description().substr(0, 10), "Still here");
}

// A long path is shortened from the front, so that the message and its
// ENTER stay on row 21 and nothing wraps over the prompt row below.
TEST_F(IndexLock, DirToALockedIndexWithALongPathFitsTheMessageLine) {
  const std::string directory = std::string(90, 'd') + "/";
  std::filesystem::create_directory(directory);
  program.data_directories[1] = directory;
  LockingProcess holder((dir.path() / directory / "KARVENT.KEY").string());
  screen.type("2");
  screen.type("");
  switch_data_directory(program);
  const std::string ending =
      "/KARVENT.KEY is in use by another karvent (process " + std::to_string(holder.pid()) + ").";
  EXPECT_EQ(screen.row_trimmed(21).substr(0, 6), "   ...");
  EXPECT_EQ(screen.row_trimmed(21).substr(screen.row_trimmed(21).size() - ending.size() - 7), ending + " ENTER?");
  EXPECT_EQ(screen.row_trimmed(22), "");
  EXPECT_EQ(program.current_data_directory, "data/");
}

TEST_F(IndexLock, DirToTheCurrentDirectoryKeepsItsLock) {
  screen.type("1");
  switch_data_directory(program);
  EXPECT_EQ(program.current_data_directory, "data/");
  EXPECT_EQ(seen_holder(index_path()), ::getpid());
}

TEST_F(IndexLock, DirToAnotherDirectoryMovesTheLock) {
  std::filesystem::create_directory("two");
  screen.type("2");
  switch_data_directory(program);
  EXPECT_EQ(seen_holder(index_path()), std::nullopt);
  EXPECT_EQ(seen_holder((dir.path() / "two" / "KARVENT.KEY").string()), ::getpid());
}

// An index that can only be read holds a read lock: a writer is kept out,
// and the holder is still named. Run as a user so the permissions bind.
TEST_F(IndexLock, AReadOnlyIndexIsLockedForReading) {
  program.index.close();
  write_file(index_path(), CatalogueFixture::record('Y', "Read only"));
  chmod(index_path().c_str(), 0444);
  chmod(dir.path().c_str(), 0755);
  chmod((dir.path() / "data").c_str(), 0755);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(2);
        IndexFile read_only;
        read_only.open(index_path());
        if (read_only.read_record(1).description().substr(0, 9) != "Read only") std::_Exit(3);
        const std::optional<pid_t> holder = seen_holder(index_path());
        std::_Exit(holder == ::getpid() ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace karvent
