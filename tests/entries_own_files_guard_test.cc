// SPDX-License-Identifier: MIT
// X refuses every outgoing name that would write one of the catalogue's own
// files, however it is named, and lets every other file be replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "entries/entry_commands.h"
#include "entries/own_files_guard.h"
#include "support/catalogue_fixture.h"
#include "support/same_index.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// The fixture's data directory 1 is data/, 2 is two/, 3 to 5 are empty
// lines, which name the working directory itself.
class OwnFiles : public CatalogueFixture {
 protected:
  void SetUp() override {
    write_file("data/KILL.FIL", "...\r\n");
    write_file("data/KARDATA.zip", "an archive");
    fs::create_directory("two");
    write_file("two/karvent.key", "");  // found in any case
    write_file("KARVENT.CFG", "the configuration");
    fs::create_directories("notes/deep");
    write_file("notes/old.txt", "an earlier export");
    fs::create_symlink("data/KARDATA.zip", "archive-link");
    fs::create_symlink("data", "data-link");
    fs::create_symlink("../data/KILL.FIL", "notes/kill-link");
    fs::create_symlink("NEW.TXT", "notes/to-new");
    fs::create_hard_link("data/KARVENT.KEY", "notes/hard-link");
  }
};

class RefusedName : public OwnFiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedName, IsOneOfTheCataloguesOwnFiles) { EXPECT_TRUE(names_an_own_file(program, GetParam(), 12)); }

INSTANTIATE_TEST_SUITE_P(Names, RefusedName,
                         ::testing::Values("data/KARVENT.KEY", "data/karvent.key", "DATA/Karvent.Key",
                                           "./data/KARVENT.KEY", "notes/../data/KARVENT.KEY",
                                           "notes/deep/../../data/kill.fil", "data/KILL.FIL", "data/KARDATA.zip",
                                           "data/KARDATA.ZIP", "data/KARDATA", "data/kardata",  // unzip's archive
                                           "two/KARVENT.KEY", "two/KILL.FIL",  // still to be made by SET
                                           "two/kardata.zip", "KARVENT.CFG", "karvent.cfg", "KARVENT.KEY",
                                           "kill.fil",  // the empty data directory lines
                                           "archive-link", "data-link/KARVENT.KEY", "notes/kill-link",
                                           "notes/hard-link",
                                           // DOS paths, as karvent-cmd's COPY takes them
                                           "DATA\\KARVENT.KEY", "data\\kill.fil", ".\\Data\\Kardata.Zip",
                                           "notes\\deep\\..\\..\\data\\KARVENT.KEY", "TWO\\KARVENT.KEY"));

class AllowedName : public OwnFiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(AllowedName, IsReplacedAsCopyDoes) { EXPECT_FALSE(names_an_own_file(program, GetParam(), 12)); }

INSTANTIATE_TEST_SUITE_P(Names, AllowedName,
                         ::testing::Values("out.txt", "notes/old.txt", "notes/OLD.TXT", "NOTES\\OLD.TXT",
                                           "notes/to-new", "data/KARVENT.KEY.bak", "data/12", "data/", "data",
                                           "data-link", "notes/deep/KARVENT.KEY", "missing/KARVENT.KEY", "12",
                                           "data/KARVENT.KEY/"));

TEST_F(OwnFiles, AnAbsolutePathIsRefusedToo) {
  EXPECT_TRUE(names_an_own_file(program, (fs::current_path() / "data" / "KARVENT.KEY").string(), 12));
  EXPECT_TRUE(names_an_own_file(program, (fs::current_path() / "data-link" / "kardata.zip").string(), 12));
}

// A directory gets the working copy's own name inside it.
TEST_F(OwnFiles, ADirectoryTargetIsJudgedByTheNameInsideIt) {
  fs::create_directory("data/KARVENT.KEY.d");
  EXPECT_FALSE(names_an_own_file(program, "data", 12));
  fs::create_directory("holder");
  fs::create_symlink("../KARVENT.CFG", "holder/12");
  EXPECT_TRUE(names_an_own_file(program, "holder", 12));
  EXPECT_FALSE(names_an_own_file(program, "holder", 13));
}

TEST(OwnFileRefusal, ShortensALongNameToItsEnd) {
  EXPECT_EQ(own_file_refusal("data/KARVENT.KEY"), "   data/KARVENT.KEY is one of the catalogue's own files.");
  const std::string long_name = std::string(60, 'a') + "/KARVENT.KEY";
  const std::string refusal = own_file_refusal(long_name);
  EXPECT_EQ(refusal, "   ..." + long_name.substr(long_name.size() - 29) + " is one of the catalogue's own files.");
  EXPECT_EQ(refusal.size(), 72u);  // with " ENTER? " the whole row
}

TEST_F(OwnFiles, ExportRefusesOnTheMessageLineAndRunsNothing) {
  put_all_inactive();
  put_record(12, 'Y', "Garden");
  const std::string index_before = index_bytes();
  const std::string archive_before = read_file("data/KARDATA.zip");
  screen.type("12");
  screen.type("data/karvent.key");
  screen.type("");  // the message line's Enter
  screen.type("");  // would be taken by a second wait
  export_entry(program);
  EXPECT_EQ(screen.row_trimmed(21), "   data/karvent.key is one of the catalogue's own files. ENTER?");
  EXPECT_EQ(screen.replies_left(), 1u);
  EXPECT_TRUE(shell.commands.empty());
  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
  EXPECT_EQ(read_file("data/KARDATA.zip"), archive_before);
  EXPECT_EQ(screen.clears(), 0);  // no working notice
}

}  // namespace
}  // namespace karvent
