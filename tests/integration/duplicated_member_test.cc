// SPDX-License-Identifier: MIT
// An archive that holds one name twice, with the real programs: E is
// refused, and the way out the README gives (zipnote renames the first)
// keeps both texts, after which E stores as usual.
#include <gtest/gtest.h>

#include <string>

#include "support/real_catalogue.h"
#include "support/zip_writer.h"

namespace karvent {
namespace {

TEST(DuplicatedMember, TheReadmesWayOutKeepsBothTexts) {
  if (!tool_installed("zip") || !tool_installed("unzip") || !tool_installed("zipnote")) {
    GTEST_SKIP() << "zip, unzip and zipnote must be installed";
  }
  RealCatalogue catalogue;
  std::filesystem::create_directory(catalogue.path_of("data"));
  std::string index = initialised_index();
  index.replace(15 * kRecordSize, kRecordSize, index_record('Y', "Sixteen"));
  write_file(catalogue.path_of("data/KARVENT.KEY"), index);
  write_file(catalogue.path_of("data/KILL.FIL"), "...\r\n");
  write_zip(catalogue.path_of("data/KARDATA.zip"), {{"16", "the first text\n"}, {"16", "the last text\n"}});
  catalogue.write_config(
      {R"(sh -c 'echo the new words >> "$0"')", "true", "unzip -o -qq", "zip -q", "", "", "data/", "", "", "", ""});
  ASSERT_EQ(catalogue.run({"n", "e", "16", "", "q"}).exit_status, 0);
  EXPECT_NE(catalogue.output().find("data/KARDATA.zip holds 16 twice; the README says what to do."), std::string::npos)
      << catalogue.output();

  const std::string dir = shell_quoted(catalogue.working_directory().string());
  const std::string names = shell_quoted(catalogue.outside("names").string());
  // Under the first "@ 16", the line "@=16.first".
  ASSERT_EQ(run_through_shell("cd " + dir +
                              " && zipnote data/KARDATA.zip | awk '/^@ 16$/ && !done { print; print \"@=16.first\"; "
                              "done = 1; next } { print }' > " +
                              names + " && zipnote -w data/KARDATA.zip < " + names)
                .exit_status,
            0);
  ASSERT_EQ(catalogue.run({"n", "e", "16", "q"}).exit_status, 0) << catalogue.output();
  const std::string member = catalogue.outside("member").string();
  run_through_shell("cd " + dir + " && unzip -p data/KARDATA.zip 16 > " + shell_quoted(member));
  EXPECT_EQ(read_file(member), "the last text\nthe new words\n");
  run_through_shell("cd " + dir + " && unzip -p data/KARDATA.zip 16.first > " + shell_quoted(member));
  EXPECT_EQ(read_file(member), "the first text\n");
}

}  // namespace
}  // namespace karvent
