// SPDX-License-Identifier: MIT
// The real catalogue, karvent-cmd, zip and unzip with texts that could be
// lost: a store that fails parks the typed text in the data directory, a
// later run finds it and E stores it, another catalogue's entry of the same
// number is its own, and hostile archives (a member stored as a link, a
// member named ./12) never lead to a write outside or an empty text stored
// over the archived one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/real_catalogue.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTypingEditor = R"(sh -c 'echo the new words >> "$0"')";
constexpr const char* kFailingStore = "sh -c 'exit 1' store";
constexpr const char* kOldText = "the old words\n";

// Two catalogues, data/ and two/, each with entry 12 described and its own
// text in its archive.
class UnstoredTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tool_installed("zip") || !tool_installed("unzip")) GTEST_SKIP() << "zip and unzip must be installed";
    for (const std::string directory : {"data", "two"}) {
      fs::create_directory(catalogue.path_of(directory));
      std::string index = initialised_index();
      index.replace(11 * kRecordSize, kRecordSize, index_record('Y', "Garden plan of " + directory));
      write_file(catalogue.path_of(directory + "/KARVENT.KEY"), index);
      write_file(catalogue.path_of(directory + "/KILL.FIL"), "...\r\n");
      store_member(directory, "12", directory + ": " + kOldText);
    }
    configure(kTypingEditor, "zip -q");
  }

  void store_member(const std::string& directory, const std::string& name, const std::string& text,
                    const std::string& zip_options = "") const {
    if (!text.empty()) write_file(catalogue.path_of(name), text);
    ASSERT_EQ(run_through_shell("cd " + shell_quoted(catalogue.working_directory().string()) + " && zip -q " +
                                zip_options + " " + directory + "/KARDATA " + name + " && rm " + name)
                  .exit_status,
              0);
  }

  void configure(const std::string& editor, const std::string& store) const {
    catalogue.write_config({editor, "true", "unzip -o -qq", store, "", "", "data/", "two/", "", "", ""});
  }

  ProcessEnd run(std::vector<std::string> replies) const {
    replies.insert(replies.begin(), "n");
    replies.push_back("q");
    return catalogue.run(replies);
  }

  std::string member(const std::string& directory, int n) const {
    const std::string extracted = catalogue.outside("member").string();
    fs::remove(extracted);
    run_through_shell("unzip -p " + shell_quoted(catalogue.path_of(directory + "/KARDATA.zip").string()) + " " +
                      std::to_string(n) + " > " + shell_quoted(extracted) + " 2>/dev/null");
    return read_file(extracted);
  }

  bool shown(const std::string& text) const { return catalogue.output().find(text) != std::string::npos; }

  RealCatalogue catalogue;
};

// Q after the failed store: the next run knows of the text from the folder
// alone, E stores it, and only then is the parked file removed.
TEST_F(UnstoredTexts, ARestartFindsTheParkedTextAndEStoresIt) {
  configure(kTypingEditor, kFailingStore);
  ASSERT_EQ(run({"e", "12", ""}).exit_status, 0);
  ASSERT_EQ(read_file(catalogue.path_of("data/UNSTORED/12")), "data: the old words\nthe new words\n");
  EXPECT_FALSE(fs::exists(catalogue.path_of("12")));
  EXPECT_EQ(member("data", 12), "data: the old words\n");

  // V and X in the next run show and copy out the stored text; E asks,
  // and on Y takes the parked text.
  configure(kTypingEditor, "zip -q");
  ASSERT_EQ(run({"v", "12", "x", "12", "out.txt", "e", "12", "Y"}).exit_status, 0) << catalogue.output();
  EXPECT_TRUE(shown("12: a text not yet stored (failed store, ")) << catalogue.output();
  EXPECT_EQ(read_file(catalogue.path_of("out.txt")), "data: the old words\n");
  EXPECT_EQ(member("data", 12), "data: the old words\nthe new words\nthe new words\n");
  EXPECT_FALSE(fs::exists(catalogue.path_of("data/UNSTORED/12")));
  EXPECT_FALSE(fs::exists(catalogue.path_of("12")));
}

// After DIR 2 the other catalogue's 12 is extracted and edited as usual;
// the parked text of the first waits untouched for its own catalogue.
TEST_F(UnstoredTexts, AnotherCatalogueEditsItsOwnEntry) {
  configure(kTypingEditor, kFailingStore);
  ASSERT_EQ(run({"e", "12", ""}).exit_status, 0);
  configure(kTypingEditor, "zip -q");
  ASSERT_EQ(run({"dir", "2", "e", "12"}).exit_status, 0) << catalogue.output();
  EXPECT_EQ(member("two", 12), "two: the old words\nthe new words\n");
  EXPECT_EQ(member("data", 12), "data: the old words\n");
  EXPECT_EQ(read_file(catalogue.path_of("data/UNSTORED/12")), "data: the old words\nthe new words\n");
  EXPECT_FALSE(fs::exists(catalogue.path_of("two/UNSTORED")));
}

// A store that fails twice keeps one parked file, holding the last edit.
TEST_F(UnstoredTexts, AStoreThatFailsAgainKeepsTheLastEdit) {
  configure(kTypingEditor, kFailingStore);
  ASSERT_EQ(run({"e", "12", "", "e", "12", "Y", ""}).exit_status, 0);
  EXPECT_EQ(read_file(catalogue.path_of("data/UNSTORED/12")), "data: the old words\nthe new words\nthe new words\n");
  EXPECT_FALSE(fs::exists(catalogue.path_of("data/UNSTORED/12.1")));
}

// A file 12 in the working directory that no journal names (a stray, an
// export, a leftover) is parked before the extract could write over it,
// for no entry: E goes on with the stored text and never offers it.
TEST_F(UnstoredTexts, AFileLeftInTheWayIsParkedAndNeverTakenForTheText) {
  write_file(catalogue.path_of("12"), "a stray file\n");
  ASSERT_EQ(run({"e", "12", "", "e", "12"}).exit_status, 0) << catalogue.output();
  EXPECT_TRUE(shown("   The file 12 here was moved to data/UNSTORED/12. ENTER? "));
  EXPECT_FALSE(shown("a text not yet stored"));
  EXPECT_EQ(member("data", 12), "data: the old words\nthe new words\nthe new words\n");
  EXPECT_EQ(read_file(catalogue.path_of("data/UNSTORED/12")), "a stray file\n");
  EXPECT_TRUE(read_file(catalogue.path_of("data/UNSTORED/12.record")).starts_with("entry none\n"));
}

// A member stored as a link (zip --symlinks): the extract makes the link,
// which is removed before the editor, the viewer or COPY could follow it.
TEST_F(UnstoredTexts, AMemberStoredAsALinkIsNeverFollowed) {
  const fs::path outside = catalogue.outside("victim.txt");
  write_file(outside, "not the catalogue's\n");
  fs::create_symlink(outside, catalogue.path_of("12"));
  store_member("data", "12", "", "--symlinks");
  configure(R"(sh -c 'echo WRITTEN >> "$0"')", "zip -q");
  const std::string archive_before = read_file(catalogue.path_of("data/KARDATA.zip"));
  ASSERT_EQ(run({"e", "12", "", "v", "12", "", "x", "12", "out.txt", "", "c", "12", "40", ""}).exit_status, 0);
  EXPECT_EQ(read_file(outside), "not the catalogue's\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(catalogue.path_of("12"))));
  EXPECT_FALSE(fs::exists(catalogue.path_of("out.txt")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(catalogue.path_of("40"))));
  EXPECT_EQ(read_file(catalogue.path_of("data/KARDATA.zip")), archive_before);
  EXPECT_TRUE(shown("   The extracted 12 is not a plain file; it was removed, nothing run. ENTER? "));
}

// unzip finds no member 12 in an archive whose member is named ./12, and
// the archive holds none by that name: E edits a new text, which is stored
// beside the member ./12, left as it was.
TEST_F(UnstoredTexts, AMemberNamedDotSlash12IsNotText12) {
  if (!tool_installed("python3")) GTEST_SKIP() << "python3 makes the archive";
  const std::string archive = catalogue.path_of("data/KARDATA.zip").string();
  fs::remove(archive);
  ASSERT_EQ(run_through_shell("python3 -c \"import zipfile; zipfile.ZipFile('" + archive +
                              "', 'w').writestr('./12', 'dot slash text\\n')\"")
                .exit_status,
            0);
  ASSERT_EQ(run({"e", "12"}).exit_status, 0);
  EXPECT_FALSE(shown("Edit an empty text instead?"));
  EXPECT_EQ(member("data", 12), "the new words\n");
  const std::string dot_slash = catalogue.outside("dot-slash").string();
  run_through_shell("python3 -c \"import zipfile; print(zipfile.ZipFile('" + archive +
                    "').read('./12').decode(), end='')\" > " + shell_quoted(dot_slash));
  EXPECT_EQ(read_file(dot_slash), "dot slash text\n");
  EXPECT_FALSE(fs::exists(catalogue.path_of("12")));
}

// X 12 to its own working copy would be removed by the DEL that ends X.
TEST_F(UnstoredTexts, ExportToItsOwnWorkingCopyIsRefused) {
  for (const std::string name : {"12", "./12"}) {
    ASSERT_EQ(run({"x", "12", name, ""}).exit_status, 0);
    EXPECT_TRUE(shown("   " + name + " is the working copy of 12; try another name. ENTER? ")) << name;
    EXPECT_FALSE(fs::exists(catalogue.path_of("12")));
  }
}

}  // namespace
}  // namespace karvent
