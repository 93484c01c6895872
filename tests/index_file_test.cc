// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "base/fatal_error.h"
#include "index/index_file.h"
#include "support/fatal_error_number.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

class IndexFileTest : public ::testing::Test {
 protected:
  std::string path() const { return (dir.path() / "KARVENT.KEY").string(); }
  TempDir dir;
  IndexFile index;
};

TEST_F(IndexFileTest, OpeningCreatesAnEmptyFileWhoseRecordsReadAsZeroBytes) {
  index.open(path());
  EXPECT_EQ(std::filesystem::file_size(path()), 0u);
  index.read(999);
  EXPECT_EQ(std::string(index.record().begin(), index.record().end()), std::string(31, '\0'));
}

TEST_F(IndexFileTest, RecordNLiesAtNMinusOneTimes31) {
  index.open(path());
  index.set_status('Y');
  index.set_description("Recipes");
  index.write(10);
  EXPECT_EQ(std::filesystem::file_size(path()), 310u);
  EXPECT_EQ(read_file(path()).substr(279), "YRecipes" + std::string(23, ' '));
  index.read(11);
  EXPECT_EQ(index.status(), '\0');
  index.read(10);
  EXPECT_EQ(index.description(), "Recipes" + std::string(23, ' '));
}

TEST_F(IndexFileTest, APartlyWrittenRecordIsFilledWithZeroBytes) {
  write_file(path(), "YAbc");
  index.open(path());
  index.read(1);
  EXPECT_EQ(index.description(), "Abc" + std::string(27, '\0'));
}

TEST_F(IndexFileTest, DescriptionIsPaddedOrCutTo30) {
  index.set_description("thirteen char");
  EXPECT_EQ(index.description(), "thirteen char" + std::string(17, ' '));
  index.set_description(std::string(30, 'x'));
  EXPECT_EQ(index.description(), std::string(30, 'x'));
  index.set_description(std::string(31, 'y'));
  EXPECT_EQ(index.description(), std::string(30, 'y'));
}

TEST_F(IndexFileTest, OnlyTheLastRecordReadIsInTheBuffer) {
  write_file(path(), "Yfive" + std::string(26, ' ') + "Nsix" + std::string(27, ' '));
  index.open(path());
  index.read(1);
  index.read(2);
  EXPECT_EQ(index.status(), 'N');
  EXPECT_EQ(index.description().substr(0, 3), "six");
}

TEST_F(IndexFileTest, OpenFailuresHaveTheirNumbers) {
  EXPECT_EQ(fatal_error_number([&] { index.open((dir.path() / "missing" / "KARVENT.KEY").string()); }), 76);
  write_file(dir.path() / "plain", "");
  EXPECT_EQ(fatal_error_number([&] { index.open((dir.path() / "plain" / "KARVENT.KEY").string()); }), 76);
  std::filesystem::create_directory(dir.path() / "KARVENT.KEY");
  EXPECT_EQ(fatal_error_number([&] { index.open(path()); }), 75);  // a directory, not a file
}

// A read-only index file opens for reading: the page shows, the first write
// fails with 75. Run as a user the permissions bind, also when the tests run
// as root.
TEST_F(IndexFileTest, AReadOnlyFileShowsItsRecordsAndFailsAtTheFirstWrite) {
  write_file(path(), "YRead only" + std::string(21, ' '));
  chmod(path().c_str(), 0444);
  chmod(dir.path().c_str(), 0755);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(2);
        IndexFile read_only;
        read_only.open(path());
        read_only.read(1);
        if (read_only.description().substr(0, 9) != "Read only") std::_Exit(3);
        std::_Exit(fatal_error_number([&] { read_only.write(1); }));
      },
      ::testing::ExitedWithCode(75), "");
}

}  // namespace
}  // namespace karvent
