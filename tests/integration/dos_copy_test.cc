// SPDX-License-Identifier: MIT
// A catalogue copied from a FAT disk keeps the lower-case names the copy
// gave it (karvent.cfg, karvent.key, kill.fil) and an archive in capitals
// (KARDATA.ZIP). With a Linux configuration it works as it is: its own
// files are the ones used and written, and no second file of any of those
// names appears beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/real_catalogue.h"

namespace karvent {
namespace {

using Names = std::set<std::string>;

// Eleven CR LF lines: editor, viewer, extract and store commands come first, and the seventh names
// the data directory. The editor is "true", which succeeds without touching the working copy, so E
// leaves a text's bytes unchanged.
const std::string kConfig = "true\r\ntrue\r\nunzip -o -qq\r\nzip -q\r\n\r\n\r\nnotes/\r\n\r\n\r\n\r\n\r\n";
// Compared as a whole set, so a second index or kill file in other letter case fails a test just
// as a missing one does.
const Names kOwnFiles = {"KARDATA.ZIP", "karvent.key", "kill.fil"};

class DosCopy : public testing::Test {
 protected:
  void SetUp() override {
    if (!tool_installed("zip") || !tool_installed("unzip")) GTEST_SKIP() << "zip and unzip must be installed";
    write_file(catalogue.path_of("karvent.cfg"), kConfig);
    std::filesystem::create_directory(catalogue.path_of("notes"));
    // Entry n is the record at (n - 1) * kRecordSize: 1 and 2 are described, and the loop fills 3
    // to 999 as not used.
    std::string index = index_record('Y', "Garden plan") + index_record('Y', "Letter to Anna");
    for (int n = 3; n <= 999; ++n) index += index_record('N', std::string(kNotUsedDescription));
    write_file(catalogue.path_of("notes/karvent.key"), index);
    // Differs on purpose from the "..." that SET writes, so the tests can tell this kill file from
    // a newly written one.
    write_file(catalogue.path_of("notes/kill.fil"), "---\r\n");
    write_file(catalogue.outside("1"), "beans\r\n");
    write_file(catalogue.outside("2"), "Dear Anna\r\n");
    // The cd makes zip store the members under the bare names 1 and 2, without a path.
    ASSERT_EQ(run_through_shell("cd " + shell_quoted(catalogue.outside("").string()) + " && zip -q " +
                                shell_quoted(catalogue.path_of("notes/KARDATA.ZIP").string()) + " 1 2")
                  .exit_status,
              0);
  }

  // Looks at one level only: a folder such as VERSIONS counts as a single name, whatever it holds.
  Names notes_files() const {
    Names names;
    for (const auto& item : std::filesystem::directory_iterator(catalogue.path_of("notes"))) {
      names.insert(item.path().filename().string());
    }
    return names;
  }
  // One name per line in archive order, so a member held twice would show twice. If unzip fails,
  // the redirection has still emptied the listing and the result is "".
  std::string members() const {
    const std::string listing = catalogue.outside("listing").string();
    run_through_shell("unzip -Z1 " + shell_quoted(catalogue.path_of("notes/KARDATA.ZIP").string()) + " > " +
                      shell_quoted(listing) + " 2>/dev/null");
    return read_file(listing);
  }
  // The name reaches the shell unquoted, so pass plain member numbers. unzip -p converts nothing,
  // which keeps CR LF intact for the comparison.
  std::string member(const std::string& name) const {
    const std::string extracted = catalogue.outside("member").string();
    run_through_shell("unzip -p " + shell_quoted(catalogue.path_of("notes/KARDATA.ZIP").string()) + " " + name + " > " +
                      shell_quoted(extracted) + " 2>/dev/null");
    return read_file(extracted);
  }

  RealCatalogue catalogue;
};

TEST_F(DosCopy, TheOldIndexIsListedAndNoNewOneIsMade) {
  ASSERT_EQ(catalogue.run({"n", "q"}).exit_status, 0) << catalogue.output();
  EXPECT_NE(catalogue.output().find("Garden plan"), std::string::npos);
  EXPECT_NE(catalogue.output().find("Letter to Anna"), std::string::npos);
  EXPECT_EQ(notes_files(), kOwnFiles);
}

TEST_F(DosCopy, SetRewritesTheKillFileThatIsThere) {
  ASSERT_EQ(catalogue.run({"n", "set", "y", "y", "q"}).exit_status, 0) << catalogue.output();
  EXPECT_EQ(notes_files(), kOwnFiles);
  EXPECT_EQ(read_file(catalogue.path_of("notes/kill.fil")), "...\r\n");
  // The first record is entry 1, "Garden plan" until SET clears it.
  EXPECT_EQ(read_file(catalogue.path_of("notes/karvent.key")).substr(0, kRecordSize),
            index_record('N', std::string(kNotUsedDescription)));
}

TEST_F(DosCopy, EditKillAndImportKeepOneArchive) {
  write_file(catalogue.outside("incoming"), "imported\r\n");
  ASSERT_EQ(
      catalogue.run({"n", "e", "1", "k", "2", "y", "i", catalogue.outside("incoming").string(), "5", "Imported", "q"})
          .exit_status,
      0)
      << catalogue.output();
  // K blanked 2: its text is kept as a version (E left 1 as it was).
  Names with_versions = kOwnFiles;
  with_versions.insert("VERSIONS");
  EXPECT_EQ(notes_files(), with_versions);
  // Replaced members keep their place and the new 5 goes to the end, so this also shows that no
  // name was added twice.
  EXPECT_EQ(members(), "1\n2\n5\n");
  EXPECT_EQ(member("2"), "---\r\n") << "K did not copy the kill file that is there";
  EXPECT_EQ(member("5"), "imported\r\n");
  const std::string index = read_file(catalogue.path_of("notes/karvent.key"));
  // Entry 2 starts one record in, entry 5 four records in.
  EXPECT_EQ(index.substr(kRecordSize, kRecordSize), index_record('N', std::string(kNotUsedDescription)));
  EXPECT_EQ(index.substr(4 * kRecordSize, kRecordSize), index_record('Y', "Imported"));
}

}  // namespace
}  // namespace karvent
