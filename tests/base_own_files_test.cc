// SPDX-License-Identifier: MIT
// The catalogue's own files found as DOS finds them: the exact name first,
// then the name in any case; never a second file beside one in another case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/own_files.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

struct LookupCase {
  std::string name;
  std::vector<std::string> files;  // what the directory "data" holds
  std::string index;               // own_file_path("data/", "KARVENT.KEY")
  std::string archive;             // data_archive_path_for("data/")
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

class OwnFiles : public ::testing::TestWithParam<LookupCase> {
 protected:
  OwnFiles() {
    dir.enter();
    std::filesystem::create_directory("data");
  }
  TempDir dir;
};

TEST_P(OwnFiles, AreFoundByTheirExactNameThenInAnyCase) {
  for (const std::string& file : GetParam().files) write_file("data/" + file, "x");
  EXPECT_EQ(own_file_path("data/", "KARVENT.KEY"), GetParam().index);
  EXPECT_EQ(data_archive_path_for("data/"), GetParam().archive);
}

INSTANTIATE_TEST_SUITE_P(
    Directories, OwnFiles,
    ::testing::Values(LookupCase{"Empty", {}, "data/KARVENT.KEY", "data/KARDATA"},
                      LookupCase{"LinuxNames", {"KARVENT.KEY", "KARDATA.zip"}, "data/KARVENT.KEY", "data/KARDATA"},
                      LookupCase{"CopiedFromFat", {"karvent.key", "kardata.zip"}, "data/karvent.key", "data/kardata.zip"},
                      LookupCase{"DosArchiveName", {"KARVENT.KEY", "KARDATA.ZIP"}, "data/KARVENT.KEY", "data/KARDATA.ZIP"},
                      // The exact name wins over any other case, as karvent-cmd has it.
                      LookupCase{"BothCases", {"karvent.key", "KARVENT.KEY", "KARDATA.ZIP", "KARDATA.zip"},
                                 "data/KARVENT.KEY", "data/KARDATA"},
                      LookupCase{"OtherNamesOnly", {"KARVENT.KEY.bak", "KARDATA"}, "data/KARVENT.KEY", "data/KARDATA"}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST(OwnFilePath, LooksInTheWorkingDirectoryForAnEmptyPrefixAndKeepsAPrefixWithoutItsSlash) {
  TempDir dir;
  dir.enter();
  write_file("karvent.cfg", "x");
  write_file("notesKarvent.Key", "x");
  EXPECT_EQ(own_file_path("", "KARVENT.CFG"), "karvent.cfg");
  EXPECT_EQ(own_file_path("notes", "KARVENT.KEY"), "notesKarvent.Key");
  // The directory part is used as written: only the file's own name is looked up.
  std::filesystem::create_directory("Notes");
  write_file("Notes/KARVENT.KEY", "x");
  EXPECT_EQ(own_file_path("notes/", "KARVENT.KEY"), "notes/KARVENT.KEY");
}

}  // namespace
}  // namespace karvent
