// SPDX-License-Identifier: MIT
// File names typed at I and X are file names and nothing else: whatever
// characters a shell would act on, the real catalogue and its interpreter
// import from and export to exactly the file of that name, create nothing
// besides it and run no command hidden in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/real_catalogue.h"

namespace karvent {
namespace {

using namespace std::string_literals;

// A catalogue after SET, its entry texts stored with zip and unzip. "abc"
// stands beside it for a name with * or ? to be mistaken for.
class LiteralNames : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!tool_installed("zip") || !tool_installed("unzip")) GTEST_SKIP() << "zip and unzip must be installed";
    std::filesystem::create_directory(catalogue.path_of("data"));
    write_file(catalogue.path_of("data/KARVENT.KEY"), initialised_index());
    write_file(catalogue.path_of("data/KILL.FIL"), "...\r\n");
    catalogue.write_config({"true", "true", "unzip -o -qq", "zip -q", "", "", "data/", "", "", "", ""});
    write_file(catalogue.path_of("abc"), "a file whose name a pattern would match\r\n");
  }

  // The files of the working directory itself; the catalogue's own files in
  // data/ apart.
  FileTree working_files() const {
    FileTree files = files_under(catalogue.working_directory());
    std::erase_if(files, [](const auto& file) { return file.first.starts_with("data/"); });
    return files;
  }
  std::set<std::string> data_files() const {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(catalogue.path_of("data"))) {
      names.insert(item.path().filename().string());
    }
    return names;
  }
  std::string member_60() const {
    const std::string extracted = catalogue.outside("member").string();
    run_through_shell("unzip -p " + shell_quoted(catalogue.path_of("data/KARDATA.zip").string()) + " 60 > " +
                      shell_quoted(extracted) + " 2>/dev/null");
    return read_file(extracted);
  }
  std::string record_60() const {
    return read_file(catalogue.path_of("data/KARVENT.KEY")).substr(59 * kRecordSize, kRecordSize);
  }

  RealCatalogue catalogue;
};

TEST_P(LiteralNames, ImportReadsAndExportWritesExactlyTheNamedFile) {
  const std::string name = GetParam();
  const std::string bytes = "the text of " + name + "\r\nzero \0 byte\r\n"s;
  write_file(catalogue.path_of(name), bytes);

  FileTree expected = working_files();
  EXPECT_EQ(catalogue.run({"n", "i", name, "60", "Imported", "q"}).exit_status, 0);
  EXPECT_EQ(member_60(), bytes);
  EXPECT_EQ(record_60(), index_record('Y', "Imported"));
  EXPECT_EQ(working_files(), expected) << "import changed or left files";
  EXPECT_EQ(data_files(), (std::set<std::string>{"KARDATA.zip", "KARVENT.KEY", "KILL.FIL"}));

  std::filesystem::remove(catalogue.path_of(name));
  expected.erase(name);
  EXPECT_EQ(catalogue.run({"n", "x", "60", name, "q"}).exit_status, 0);
  expected[name] = bytes;
  EXPECT_EQ(working_files(), expected) << "export wrote another file than the one named";
}

INSTANTIATE_TEST_SUITE_P(ShellCharacters, LiteralNames,
                         ::testing::Values("a;touch x", "$(touch x)", "`touch x`", "$HOME", "it's", "a&touch x",
                                           "a|touch x", "a>x", "x<a", "(x)", "a*", "a?c", "*", "a b",
                                           "two  blanks; touch x &"));

// The interpreter groups words with double quotes, so a name holding one
// must still reach COPY as exactly that name.
INSTANTIATE_TEST_SUITE_P(DoubleQuotes, LiteralNames, ::testing::Values("a\"b", "say \"hi\""));

}  // namespace
}  // namespace karvent
