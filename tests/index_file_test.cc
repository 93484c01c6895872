// SPDX-License-Identifier: MIT
#include "index/index_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "base/fatal_error.h"
#include "support/fatal_error_number.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

// Checks the index file's byte layout and its failure numbers on a real file in a temporary
// directory. A record is one status byte and 30 of description, numbered from 1, and a read beyond
// the stored bytes gives zero bytes. Tests that use the file prepare it first, then open it.
// `index` is declared after `dir`, so it is destroyed first.
class IndexFileTest : public ::testing::Test {
 protected:
  std::string path() const { return (dir.path() / "KARVENT.KEY").string(); }
  TempDir dir;
  IndexFile index;
};

TEST_F(IndexFileTest, OpeningCreatesAnEmptyFileWhoseRecordsReadAsZeroBytes) {
  index.open(path());
  EXPECT_EQ(std::filesystem::file_size(path()), 0u);
  EXPECT_EQ(index.read_record(999).bytes(), std::string(31, '\0'));
  EXPECT_TRUE(index.read_record(999).unwritten());
}

// Record 10 starts at (10 - 1) * 31 = 279 and ends at 310, so writing it alone fixes the file's
// size; record 11 then lies past the end.
TEST_F(IndexFileTest, RecordNLiesAtNMinusOneTimes31) {
  index.open(path());
  index.write_record(10, IndexRecord::of('Y', "Recipes"));
  EXPECT_EQ(std::filesystem::file_size(path()), 310u);
  EXPECT_EQ(read_file(path()).substr(279), "YRecipes" + std::string(23, ' '));
  EXPECT_EQ(index.read_record(11).status(), '\0');
  EXPECT_EQ(index.read_record(10).description(), "Recipes" + std::string(23, ' '));
}

// The file holds 4 of record 1's 31 bytes. The missing 27 read as zero bytes, not as the spaces
// that set_description pads with, by either way of reading.
TEST_F(IndexFileTest, APartlyWrittenRecordIsFilledWithZeroBytes) {
  write_file(path(), "YAbc");
  index.open(path());
  EXPECT_EQ(index.read_record(1).description(), "Abc" + std::string(27, '\0'));
  EXPECT_EQ(index.read_all().front().description(), "Abc" + std::string(27, '\0'));
}

TEST_F(IndexFileTest, DescriptionIsPaddedOrCutTo30) {
  IndexRecord record;
  record.set_description("thirteen char");
  EXPECT_EQ(record.description(), "thirteen char" + std::string(17, ' '));
  record.set_description(std::string(30, 'x'));
  EXPECT_EQ(record.description(), std::string(30, 'x'));
  record.set_description(std::string(31, 'y'));
  EXPECT_EQ(record.description(), std::string(30, 'y'));
}

// Each read gives its own record: none is kept from one to the next.
TEST_F(IndexFileTest, ReadsGiveTheirOwnRecordsAndTheWholeIndexReadsAsTheRecordsDo) {
  // Two whole records of 31 bytes, then 5 bytes of a third, so the comparison below covers whole,
  // torn and absent records.
  write_file(path(), "Yfive" + std::string(26, ' ') + "Nsix" + std::string(27, ' ') + "Ytorn");
  index.open(path());
  const IndexRecord first = index.read_record(1);
  const IndexRecord second = index.read_record(2);
  EXPECT_TRUE(first.active());
  EXPECT_TRUE(second.inactive());
  EXPECT_EQ(second.description().substr(0, 3), "six");
  const std::vector<IndexRecord> all = index.read_all();
  ASSERT_EQ(all.size(), 999u);
  for (int n = 1; n <= 999; ++n) EXPECT_EQ(all[static_cast<size_t>(n - 1)], index.read_record(n)) << n;
  EXPECT_EQ(parse_index(read_file(path())), all);
}

TEST_F(IndexFileTest, OpenFailuresHaveTheirNumbers) {
  EXPECT_EQ(fatal_error_number([&] { index.open((dir.path() / "missing" / "KARVENT.KEY").string()); }), 76);
  write_file(dir.path() / "plain", "");
  EXPECT_EQ(fatal_error_number([&] { index.open((dir.path() / "plain" / "KARVENT.KEY").string()); }), 76);
  // The index's own name is now taken by a directory, which gives 75; a parent that is missing or
  // is a plain file gives 76.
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
  // The statement runs in a child process, so giving up root there leaves the test runner's user
  // alone. Exit 2 means root could not be dropped, 3 that the record did not read back.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(2);
        IndexFile read_only;
        read_only.open(path());
        if (read_only.read_record(1).description().substr(0, 9) != "Read only") std::_Exit(3);
        std::_Exit(fatal_error_number([&] { read_only.write_record(1, IndexRecord::not_used()); }));
      },
      ::testing::ExitedWithCode(75), "");
}

}  // namespace
}  // namespace karvent
