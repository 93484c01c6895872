// SPDX-License-Identifier: MIT
// The real catalogue stopped at the worst moments: killed in the middle of
// SET, out of disk space while SET writes, and its archiver killed while it
// stores. Afterwards every record is whole and the archive still reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/real_catalogue.h"
#include "support/same_index.h"

namespace karvent {
namespace {

const std::string kNotUsed = index_record('N', std::string(kNotUsedDescription));
const std::array<std::string, 11> kConfig = {"true", "true", "unzip -o -qq", "zip -q", "", "", "data/", "", "", "", ""};
const std::vector<std::string> kSetReplies = {"n", "set", "y", "y", "q"};

std::string not_used_records(int first, int last) {
  std::string bytes;
  for (int n = first; n <= last; ++n) bytes += kNotUsed;
  return bytes;
}

// "Old 1" to "Old 999": a catalogue in use, which SET must overwrite in order.
std::string old_records(int first, int last) {
  std::string bytes;
  for (int n = first; n <= last; ++n) bytes += index_record('Y', "Old " + std::to_string(n));
  return bytes;
}

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(catalogue.path_of("data"));
    catalogue.write_config(kConfig);
  }
  std::string index_bytes() const { return read_file(catalogue.path_of("data/KARVENT.KEY")); }

  RealCatalogue catalogue;
};

// ---- SIGKILL in the middle of SET --------------------------------------------

struct KilledSetCase {
  std::string name;
  bool filled_before;  // the index held 999 records of its own
};

void PrintTo(const KilledSetCase& c, std::ostream* out) { *out << c.name; }

class KilledSet : public Faults, public ::testing::WithParamInterface<KilledSetCase> {};

// The tracer kills the catalogue as it enters its 500th record write, the
// record of entry 500.
TEST_P(KilledSet, LeavesEveryEarlierRecordWrittenAndNoneTorn) {
  if (!strace_usable()) GTEST_SKIP() << "strace is missing or may not trace here (ptrace refused)";
  const std::string before = GetParam().filled_before ? old_records(1, 999) : "";
  write_file(catalogue.path_of("data/KARVENT.KEY"), before);

  const ProcessEnd end =
      catalogue.run(kSetReplies, "strace -f -o /dev/null -e trace=pwrite64 -e inject=pwrite64:signal=KILL:when=500");
  ASSERT_EQ(end.signal, SIGKILL) << "the catalogue was not killed; exit status " << end.exit_status;

  const std::string after = index_bytes();
  EXPECT_EQ(after.size(), before.empty() ? 499u * kRecordSize : 999u * kRecordSize);
  EXPECT_PRED_FORMAT2(SameIndex, not_used_records(1, 499), after.substr(0, 499 * kRecordSize))
      << "records 1 to 499 not all written";
  EXPECT_PRED_FORMAT2(SameIndexFrom{500}, before.empty() ? "" : old_records(500, 999), after.substr(499 * kRecordSize))
      << "records from 500 on changed";
  EXPECT_EQ(read_file(catalogue.path_of("data/KILL.FIL")), "...\r\n");
}

INSTANTIATE_TEST_SUITE_P(Indexes, KilledSet,
                         ::testing::Values(KilledSetCase{"Empty", false}, KilledSetCase{"InUse", true}),
                         [](const ::testing::TestParamInfo<KilledSetCase>& info) { return info.param.name; });

// ---- A full disk while SET writes --------------------------------------------

// The data directory on a tmpfs of 16 KiB: the kill file takes one page,
// the index file the rest, far less than SET's 999 records.
class FullDisk : public Faults {
 protected:
  void SetUp() override {
    Faults::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root (.ci/run runs this as root)";
    const std::string mount_point = catalogue.path_of("data").string();
    if (run_through_shell("mount -t tmpfs -o size=16k karvent-full " + shell_quoted(mount_point) + " 2>/dev/null")
            .exit_status != 0) {
      GTEST_SKIP() << "mount refused: this machine lets no tmpfs be mounted here";
    }
    mounted_ = mount_point;
  }
  void TearDown() override {
    if (!mounted_.empty()) run_through_shell("umount " + shell_quoted(mounted_));
  }

 private:
  std::string mounted_;
};

// The count shown last is the record that found no room.
int last_count_shown(const std::string& output) {
  const std::string label = "  Count =  ";
  const size_t at = output.rfind(label);
  if (at == std::string::npos) return 0;
  return std::stoi(output.substr(at + label.size()));
}

TEST_F(FullDisk, SetEndsWithError61AndKeepsTheRecordsWrittenBeforeIt) {
  const ProcessEnd end = catalogue.run(kSetReplies);
  EXPECT_EQ(end.exit_status, 61);
  const std::string output = catalogue.output();
  EXPECT_NE(output.find("The program got an error code of:  61 "), std::string::npos);
  EXPECT_NE(output.find("CHECK your karvent.cfg file to make sure all the paths etc "), std::string::npos);
  EXPECT_EQ(output.find("WAS NOT FOUND"), std::string::npos);
  EXPECT_NE(output.find("The disk is full: make room on it, then start karvent again."), std::string::npos);

  const int failed_at = last_count_shown(output);
  ASSERT_GT(failed_at, 1);
  ASSERT_LT(failed_at, 999);
  // Whole records up to the one that failed, and no piece of that one.
  const std::string after = index_bytes();
  EXPECT_EQ(after.size(), static_cast<size_t>(failed_at - 1) * kRecordSize);
  EXPECT_PRED_FORMAT2(SameIndex, not_used_records(1, failed_at - 1),
                      after.substr(0, static_cast<size_t>(failed_at - 1) * kRecordSize))
      << "a record before the failing one is not written";
}

// ---- The archiver killed while it stores -------------------------------------

constexpr int kMembers = 200;

// Letters that barely compress, so that zip's copy of the archive takes many writes.
std::string member_text(int n) {
  std::mt19937 generator(static_cast<unsigned>(n));
  std::uniform_int_distribution<int> letter('A', 'z');
  std::string text = "Entry " + std::to_string(n) + "\r\n";
  while (text.size() < 4096) text += static_cast<char>(letter(generator));
  return text;
}

struct KilledStoreCase {
  std::string name;
  std::vector<std::string> replies;  // after the colour prompt
  int written_record;                // the record the command writes before it stores, 0 for none
  std::string written_bytes;
};

void PrintTo(const KilledStoreCase& c, std::ostream* out) { *out << c.name; }

// A catalogue of 200 entries of 4 KiB each. The store command runs zip under
// a tracer that kills it with SIGKILL at its 10th write, well inside the
// copy of the archive it is making, and notes how it ended.
class KilledStore : public Faults, public ::testing::WithParamInterface<KilledStoreCase> {
 protected:
  void SetUp() override {
    if (!tool_installed("zip") || !tool_installed("unzip")) GTEST_SKIP() << "zip and unzip must be installed";
    if (!strace_usable()) GTEST_SKIP() << "strace is missing or may not trace here (ptrace refused)";
    Faults::SetUp();
    std::string names;
    std::string index;
    for (int n = 1; n <= kMembers; ++n) {
      write_file(catalogue.path_of(std::to_string(n)), member_text(n));
      names += " " + std::to_string(n);
      index += index_record('Y', "Entry " + std::to_string(n));
    }
    write_file(catalogue.path_of("data/KARVENT.KEY"), index + not_used_records(kMembers + 1, 999));
    const std::string here = "cd " + shell_quoted(catalogue.working_directory().string());
    ASSERT_EQ(run_through_shell(here + " && zip -q data/KARDATA" + names + " && rm" + names).exit_status, 0);

    write_file(catalogue.path_of("store.sh"),
               "strace -f -o /dev/null -e trace=write -e inject=write:signal=KILL:when=10 zip -q \"$@\"\n"
               "echo $? > " + shell_quoted(catalogue.outside("store.status").string()) + "\n");
    std::array<std::string, 11> config = kConfig;
    config[0] = R"(sh -c 'echo edited >> "$0"')";
    config[3] = "sh store.sh";
    catalogue.write_config(config);
  }

  std::string archive() const { return catalogue.path_of("data/KARDATA.zip").string(); }
};

TEST_P(KilledStore, LeavesTheArchiveAsItWasAndTheIndexWhole) {
  const std::string archive_before = read_file(archive());
  std::string index_expected = index_bytes();
  if (GetParam().written_record != 0) {
    index_expected.replace(static_cast<size_t>(GetParam().written_record - 1) * kRecordSize, kRecordSize,
                           GetParam().written_bytes);
  }
  std::vector<std::string> replies = {"n"};
  replies.insert(replies.end(), GetParam().replies.begin(), GetParam().replies.end());
  replies.push_back("q");

  EXPECT_EQ(catalogue.run(replies).exit_status, 0);
  ASSERT_EQ(read_file(catalogue.outside("store.status")), "137\n") << "zip was not killed while it stored";

  EXPECT_EQ(read_file(archive()), archive_before);
  EXPECT_EQ(run_through_shell("unzip -tqq " + shell_quoted(archive()) + " >/dev/null 2>&1").exit_status, 0);
  const std::filesystem::path extracted = catalogue.outside("extracted");
  run_through_shell("unzip -qq " + shell_quoted(archive()) + " -d " + shell_quoted(extracted.string()));
  FileTree expected_members;
  for (int n = 1; n <= kMembers; ++n) expected_members[std::to_string(n)] = member_text(n);
  EXPECT_TRUE(files_under(extracted) == expected_members) << "the archive lost or changed members";
  EXPECT_PRED_FORMAT2(SameIndex, index_expected, index_bytes());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, KilledStore,
    ::testing::Values(KilledStoreCase{"Edit", {"e", "12"}, 0, ""},
                      KilledStoreCase{"Copy", {"c", "12", "300"}, 300, index_record('Y', "Entry 12")}),
    [](const ::testing::TestParamInfo<KilledStoreCase>& info) { return info.param.name; });

}  // namespace
}  // namespace karvent
