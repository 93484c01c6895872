// SPDX-License-Identifier: MIT
// Every text a store replaces or blanks is kept first, in VERSIONS/N/: the
// member read in place from a zip archive, or as another archiver's
// extract makes it; names that sort as times; not kept twice, nor where
// there is nothing to keep; taken back where nothing replaced it; and a
// version that cannot be kept asks before anything changes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "entries/entry_commands.h"
#include "entries/versions_folder.h"
#include "support/catalogue_fixture.h"
#include "support/same_index.h"
#include "support/zip_writer.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;
using Commands = std::vector<std::string>;

// 2026-12-21 09:17:05 UTC.
constexpr std::time_t kMorning = 1797844625;

TEST(VersionNames, SortAsTimesAndNeverBelowTheHighestThere) {
  EXPECT_EQ(next_version_name({}, kMorning), "20261221T091705Z");
  EXPECT_EQ(next_version_name({"20261221T091705Z"}, kMorning), "20261221T091705Z-02");
  EXPECT_EQ(next_version_name({"20261221T091705Z", "20261221T091705Z-02"}, kMorning), "20261221T091705Z-03");
  EXPECT_EQ(next_version_name({"20261221T091705Z-98"}, kMorning), "20261221T091705Z-99");
  EXPECT_EQ(next_version_name({"20261221T091705Z-99"}, kMorning), "20261221T091705Z-990");
  EXPECT_EQ(next_version_name({"20261221T091705Z"}, kMorning + 1), "20261221T091706Z");
  // The clock went back: the name still comes after the highest.
  EXPECT_EQ(next_version_name({"20270101T000000Z"}, kMorning), "20270101T000000Z-02");
  // Names of any other shape are no versions.
  EXPECT_EQ(next_version_name({"notes.txt", ".karvent-new-abc123", "2026"}, kMorning), "20261221T091705Z");
  std::vector<std::string> sorted = {"20261221T091705Z-990", "20261221T091705Z-99", "20261221T091705Z",
                                     "20261221T091705Z-02", "20261221T091706Z"};
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"20261221T091705Z", "20261221T091705Z-02", "20261221T091705Z-99",
                                              "20261221T091705Z-990", "20261221T091706Z"}));
}

// 12 ("Garden plan") and 5 ("Roses") active with their texts in a zip
// archive; 40 inactive. The shell acts out the editor and the store.
class KeptVersions : public CatalogueFixture {
 protected:
  KeptVersions() {
    put_all_inactive();
    put_record(12, 'Y', "Garden plan");
    put_record(5, 'Y', "Roses");
    write_file("data/KILL.FIL", "...\r\n");
    members = {{"12", "the garden text\n"}, {"5", "roses\n"}};
    write_zip("data/KARDATA.zip", members);
    shell.effect = [this](const std::string& text) {
      const auto words = split(text);
      if (words[0] == "unzip") extract(words.back());
      if (words[0] == "zip") store(words.back());
      if (words[0] == "editor") write_file(words.back(), read_file(words.back()) + typed);
      if (words[0] == "COPY") fs::copy_file(words[1], words[2], fs::copy_options::overwrite_existing);
      if (words[0] == "DEL") fs::remove(words[1]);
    };
  }
  static std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
  }
  void extract(const std::string& n) {
    for (const MemberToWrite& member : members) {
      if (member.name == n) write_file(n, member.bytes);
    }
  }
  void store(const std::string& n) {
    std::erase_if(members, [&](const MemberToWrite& m) { return m.name == n; });
    members.push_back({n, read_file(n)});
    write_zip("data/KARDATA.zip", members);
  }

  std::vector<MemberToWrite> members;
  std::string typed = "typed\n";
};

struct CommandCase {
  const char* name;
  std::function<void(Program&)> command;
  std::vector<std::string> replies;
  std::map<int, std::vector<std::string>> versions;  // entry -> the texts kept
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class KeptBeforeTheStore : public KeptVersions, public ::testing::WithParamInterface<CommandCase> {};

// E, C's and M's target, M's source, K and I: what the store replaces or
// blanks is a version, byte for byte.
TEST_P(KeptBeforeTheStore, IsEveryMemberTheCommandReplacesOrBlanks) {
  const CommandCase& c = GetParam();
  members.push_back({"40", "an old text of 40, after SET\n"});
  write_zip("data/KARDATA.zip", members);
  write_file("in.txt", "imported\n");
  type(c.replies);
  c.command(program);
  for (const int n : {12, 5, 40}) {
    const auto kept = c.versions.find(n);
    EXPECT_EQ(versions_of(n), kept == c.versions.end() ? std::vector<std::string>{} : kept->second) << n;
  }
  EXPECT_EQ(screen.replies_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, KeptBeforeTheStore,
    ::testing::Values(
        CommandCase{"Edit", edit_entry, {"12"}, {{12, {"the garden text\n"}}}},
        CommandCase{"View", view_entry, {"12"}, {}}, CommandCase{"Export", export_entry, {"12", "out.txt"}, {}},
        CommandCase{"Copy", copy_entry, {"12", "40"}, {{40, {"an old text of 40, after SET\n"}}}},
        CommandCase{
            "Move", move_entry, {"12", "40"}, {{40, {"an old text of 40, after SET\n"}}, {12, {"the garden text\n"}}}},
        CommandCase{"Kill", kill_entry, {"5", "y"}, {{5, {"roses\n"}}}},
        CommandCase{"Import", import_file, {"in.txt", "40", "Imported"}, {{40, {"an old text of 40, after SET\n"}}}}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(KeptVersions, AnEditThatChangedNothingTakesItsVersionBack) {
  typed = "";
  type({"12"});
  edit_entry(program);
  EXPECT_TRUE(versions_of(12).empty());
  EXPECT_EQ(shell.commands.size(), 5u);
}

TEST_F(KeptVersions, ATextEqualToTheNewestVersionIsNotKeptTwice) {
  type({"12"});
  edit_entry(program);
  ASSERT_EQ(versions_of(12), (std::vector<std::string>{"the garden text\n"}));
  // Put the old text back by hand: the next edit keeps nothing new.
  members = {{"12", "the garden text\n"}, {"5", "roses\n"}};
  write_zip("data/KARDATA.zip", members);
  type({"12"});
  edit_entry(program);
  EXPECT_EQ(versions_of(12), (std::vector<std::string>{"the garden text\n"}));
  type({"12"});
  edit_entry(program);
  EXPECT_EQ(versions_of(12), (std::vector<std::string>{"the garden text\n", "the garden text\ntyped\n"}));
}

// No member (a new entry) or the blank that K and M leave: nothing to keep.
TEST_F(KeptVersions, NothingIsKeptWhereThereIsNoText) {
  type({"30", "y", "New"});
  edit_entry(program);
  EXPECT_FALSE(fs::exists("data/VERSIONS/30"));
  members.push_back({"31", "...\r\n"});
  write_zip("data/KARDATA.zip", members);
  type({"31", "y", "Again"});
  edit_entry(program);
  EXPECT_FALSE(fs::exists("data/VERSIONS/31"));
}

struct CannotKeepCase {
  const char* name;
  std::string reply;
  bool goes_on;
};

void PrintTo(const CannotKeepCase& c, std::ostream* out) { *out << c.name; }

class VersionThatCannotBeKept : public KeptVersions, public ::testing::WithParamInterface<CannotKeepCase> {};

// A folder that cannot be made (a file in its place, as a full disk or a
// read-only one would refuse it): asked before anything changes; anything
// but Y ends the command with nothing changed and nothing run.
TEST_P(VersionThatCannotBeKept, AsksBeforeTheFirstChange) {
  write_file("data/VERSIONS", "a file where the folder would be");
  const std::string index_before = index_bytes();
  type({"5", "y", GetParam().reply});
  kill_entry(program);
  EXPECT_EQ(screen.replies_left(), 0u) << "the question was not asked";
  if (GetParam().goes_on) {
    EXPECT_EQ(shell.commands.size(), 3u);
    EXPECT_EQ(record_bytes(5), record('N', "...... Not used"));
  } else {
    const std::string question = "No version of 5 can be kept (Not a directory). Replace it anyway? Y/N? ";
    EXPECT_EQ(screen.row_text(21).substr(0, question.size()), question);
    EXPECT_TRUE(shell.commands.empty());
    EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
    EXPECT_FALSE(fs::exists("KARVENT.JNL"));
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, VersionThatCannotBeKept,
                         ::testing::Values(CannotKeepCase{"Yes", "Y", true}, CannotKeepCase{"No", "N", false},
                                           CannotKeepCase{"Enter", "", false}),
                         [](const ::testing::TestParamInfo<CannotKeepCase>& info) { return info.param.name; });

// Another archiver's archive: its extract, run in a private folder of the
// working directory with the archive named as seen from there, gives the
// member to keep.
TEST_F(KeptVersions, AnotherArchiversMemberIsKeptAsItsExtractGivesIt) {
  fs::remove("data/KARDATA.zip");
  write_file("data/KARDATA.7z", "7z archive");
  shell.effect_in = [](const std::string& directory, const std::string& text) {
    EXPECT_EQ(text, "unzip -o -qq ../data/KARDATA 5");
    write_file(directory + "/5", "roses from 7z\n");
    return 0;
  };
  type({"5", "y"});
  kill_entry(program);
  EXPECT_EQ(versions_of(5), (std::vector<std::string>{"roses from 7z\n"}));
  ASSERT_FALSE(shell.directories.empty());
  EXPECT_TRUE(shell.directories.front().starts_with("./.karvent-look-"));
  EXPECT_FALSE(fs::exists(shell.directories.front()));
}

// Its extract that gives nothing for an active entry has failed: the
// store would replace a text of which no version is kept, so it asks.
// For an inactive one (after SET) an extract that gives nothing is no loss.
TEST_F(KeptVersions, AnotherArchiversExtractThatGivesNothingAsksForAnActiveEntry) {
  fs::remove("data/KARDATA.zip");
  write_file("data/KARDATA.7z", "7z archive");
  shell.effect_in = [](const std::string&, const std::string&) { return 11; };
  type({"5", "y", "N"});
  kill_entry(program);
  EXPECT_EQ(screen.replies_left(), 0u) << "the question was not asked";
  EXPECT_EQ(screen.row_trimmed(21), "No version of 5 can be kept (extract failed). Replace it anyway? Y/N? N");
  EXPECT_EQ(record_bytes(5), record('Y', "Roses"));

  write_file("in.txt", "imported\n");
  type({"in.txt", "40", "Imported"});
  import_file(program);
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_EQ(record_bytes(40), record('Y', "Imported"));
}

// A name held twice: each member of it is kept, by its place, before the
// command is refused.
TEST_F(KeptVersions, EachMemberOfANameHeldTwiceIsKept) {
  members = {{"12", "the first 12\n"}, {"12", "the last 12\n"}};
  write_zip("data/KARDATA.zip", members);
  type({"12", ""});
  edit_entry(program);
  EXPECT_TRUE(shell.commands.empty());
  EXPECT_EQ(versions_of(12), (std::vector<std::string>{"the first 12\n", "the last 12\n"}));
}

}  // namespace
}  // namespace karvent
