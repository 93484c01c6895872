// SPDX-License-Identifier: MIT
// Data directories whose names hold blanks and shell characters work like
// any other with the real interpreter, zip and unzip: every text goes into
// and comes out of that directory's archive, and nothing of the name is
// ever run. The programs the catalogue starts do not hold its index open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/real_catalogue.h"

namespace karvent {
namespace {

class AwkwardDirectory : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!tool_installed("zip") || !tool_installed("unzip")) GTEST_SKIP() << "zip and unzip must be installed";
    std::filesystem::create_directory(data());
    write_file(data() / "KARVENT.KEY", initialised_index());
    write_file(data() / "KILL.FIL", "...\r\n");
    catalogue.write_config({"sh -c 'echo edited >> \"$0\"'", "true", "unzip -o -qq", "zip -q", "", "", GetParam(), "",
                            "", "", ""});
  }
  std::filesystem::path data() const { return catalogue.path_of(GetParam()); }
  std::string member(int n) const {
    const std::string extracted = catalogue.outside("member").string();
    std::filesystem::remove(extracted);
    run_through_shell("unzip -p " + shell_quoted((data() / "KARDATA.zip").string()) + " " + std::to_string(n) + " > " +
                      shell_quoted(extracted) + " 2>/dev/null");
    return read_file(extracted);
  }

  RealCatalogue catalogue;
};

TEST_P(AwkwardDirectory, EditCopyKillAndExportUseItsArchive) {
  const ProcessEnd end = catalogue.run({"n",
                                        "e", "5", "y", "Edited",       // a new text, stored
                                        "c", "5", "6",                 // copied
                                        "k", "5", "y",                 // blanked
                                        "x", "6", "out.txt",           // exported
                                        "set", "n", "q"});
  ASSERT_EQ(end.exit_status, 0) << catalogue.output();
  EXPECT_EQ(member(5), "...\r\n");
  EXPECT_EQ(member(6), "edited\n");
  EXPECT_EQ(read_file(catalogue.path_of("out.txt")), "edited\n");
  EXPECT_EQ(read_file(data() / "KILL.FIL"), "...\r\n");
  const std::string index = read_file(data() / "KARVENT.KEY");
  EXPECT_EQ(index.substr(4 * kRecordSize, kRecordSize), index_record('N', std::string(kNotUsedDescription)));
  EXPECT_EQ(index.substr(5 * kRecordSize, kRecordSize), index_record('Y', "Edited"));
  // Nothing but the catalogue's files, the export and the data directory.
  FileTree files = files_under(catalogue.working_directory());
  std::erase_if(files, [&](const auto& file) { return file.first.starts_with(GetParam()); });
  EXPECT_EQ(files.size(), 2u) << "files made outside the data directory";
  EXPECT_TRUE(files.count("KARVENT.CFG") && files.count("out.txt"));
}

INSTANTIATE_TEST_SUITE_P(Names, AwkwardDirectory,
                         ::testing::Values("my notes/", "a;touch PWNED;b/", "it's (old) & new/", "~notes/",
                                           "#notes*?/"));

TEST(ChildPrograms, DoNotHoldTheIndexOpen) {
  RealCatalogue catalogue;
  std::filesystem::create_directory(catalogue.path_of("data"));
  catalogue.write_config({"true", "true", "unzip -o -qq", "zip -q", "", "", "data/", "", "", "", ""});
  // The shell that O hands the line to lists its own open files.
  ASSERT_EQ(catalogue.run({"n", "o", "ls -l /proc/$$/fd > fds.txt", "", "q"}).exit_status, 0);
  const std::string open_files = read_file(catalogue.path_of("fds.txt"));
  EXPECT_NE(open_files.find("fds.txt"), std::string::npos) << open_files;
  EXPECT_EQ(open_files.find("KARVENT.KEY"), std::string::npos) << open_files;
}

}  // namespace
}  // namespace karvent
