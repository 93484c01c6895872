// SPDX-License-Identifier: MIT
// The real catalogue, karvent-cmd, zip and unzip when a tool fails: a store
// command that exits 1, a data directory the user may not write, a damaged
// archive, an editor that saves nothing, an import from a file that is not
// there. Each time the index keeps the bytes it had, the text typed is
// parked in the data directory, the message line names what failed, and the screen
// waits for Enter before it is redrawn. X refuses to write over the
// catalogue's own files however they are named.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/real_catalogue.h"
#include "support/same_index.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "***** KARVENT V2.5 ****";
// Writes the text a user would type into the working copy it is given.
constexpr const char* kTypingEditor = R"(sh -c 'echo the new words >> "$0"')";
constexpr const char* kOldText = "the old words\n";

class FailedTools : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tool_installed("zip") || !tool_installed("unzip")) GTEST_SKIP() << "zip and unzip must be installed";
    fs::create_directory(catalogue.path_of("data"));
    // After SET, with entry 12 described and its text in the archive.
    std::string index = initialised_index();
    index.replace(11 * kRecordSize, kRecordSize, index_record('Y', "Garden plan"));
    write_file(index_path(), index);
    write_file(catalogue.path_of("data/KILL.FIL"), "...\r\n");
    write_file(catalogue.path_of("12"), kOldText);
    ASSERT_EQ(run_through_shell("cd " + shell_quoted(catalogue.working_directory().string()) +
                                " && zip -q data/KARDATA 12 && rm 12")
                  .exit_status,
              0);
    configure(kTypingEditor, "zip -q");
  }

  void configure(const std::string& editor, const std::string& store) const {
    catalogue.write_config({editor, "true", "unzip -o -qq", store, "", "", "data/", "", "", "", ""});
  }

  // Runs the catalogue on the replies between the colour prompt and Q.
  ProcessEnd run(std::vector<std::string> replies) const {
    replies.insert(replies.begin(), "n");
    replies.push_back("q");
    return catalogue.run(replies);
  }

  std::string index_path() const { return catalogue.path_of("data/KARVENT.KEY").string(); }
  std::string index_bytes() const { return read_file(index_path()); }
  std::string archive_bytes() const { return read_file(catalogue.path_of("data/KARDATA.zip")); }
  std::string member(int n) const {
    const std::string extracted = catalogue.outside("member").string();
    run_through_shell("unzip -p " + shell_quoted(catalogue.path_of("data/KARDATA.zip").string()) + " " +
                      std::to_string(n) + " > " + shell_quoted(extracted) + " 2>/dev/null");
    return read_file(extracted);
  }

  // The message stood on row 21 followed by the message line's " ENTER? ",
  // which is shown only when a line is then read, and the main screen was
  // drawn again only after it.
  void expect_waited_with(const std::string& message) const {
    const std::string output = catalogue.output();
    const size_t at = output.find(message + " ENTER? ");
    ASSERT_NE(at, std::string::npos) << "no wait with [" << message << "] in:\n" << output;
    EXPECT_NE(output.find(kTitle, at), std::string::npos) << "no redraw after the wait";
  }

  RealCatalogue catalogue;
};

TEST_F(FailedTools, StoreCommandThatFailsKeepsTheNewEntryNotUsedAndTheTypedText) {
  configure(kTypingEditor, "sh -c 'echo the store says no >&2; exit 1' store");
  const std::string index_before = index_bytes();
  const std::string archive_before = archive_bytes();
  EXPECT_EQ(run({"e", "30", "Y", "Roses", ""}).exit_status, 0);
  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
  EXPECT_EQ(archive_bytes(), archive_before);
  EXPECT_NE(read_file(catalogue.path_of("data/UNSTORED/30")).find("the new words"), std::string::npos);
  EXPECT_FALSE(fs::exists(catalogue.path_of("30")));
  expect_waited_with("   Storing 30 failed; your text is kept in data/UNSTORED/30.");
  EXPECT_NE(catalogue.output().find("the store says no"), std::string::npos);
}

TEST_F(FailedTools, StoreCommandThatFailsKeepsTheEditOfAnEntryWithAText) {
  configure(kTypingEditor, "false");
  const std::string index_before = index_bytes();
  const std::string archive_before = archive_bytes();
  EXPECT_EQ(run({"e", "12", ""}).exit_status, 0);
  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
  EXPECT_EQ(archive_bytes(), archive_before);
  EXPECT_EQ(member(12), kOldText);
  EXPECT_NE(read_file(catalogue.path_of("data/UNSTORED/12")).find("the new words"), std::string::npos);
  expect_waited_with("   Storing 12 failed; your text is kept in data/UNSTORED/12.");
}

// Root may write anywhere, so the catalogue runs as nobody; its working
// directory and the index stay writable for it, the data directory not.
// The text cannot be parked there either: the run ends with the error,
// naming the file that holds the text.
TEST_F(FailedTools, ReadOnlyDataDirectoryKeepsTheNewEntryNotUsedAndTheTypedText) {
  const std::string index_before = index_bytes();
  const std::string archive_before = archive_bytes();
  for (const fs::path& path : {catalogue.working_directory(), catalogue.outside("")}) {
    fs::permissions(path, fs::perms::all);
  }
  fs::permissions(index_path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  fs::permissions(catalogue.path_of("data"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(100);
    std::_Exit(run({"e", "30", "Y", "Roses", ""}).exit_status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  fs::permissions(catalogue.path_of("data"), fs::perms::owner_all);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 100) GTEST_SKIP() << "could not become uid 65534";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 75) << "status " << status << "\n" << catalogue.output();

  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
  EXPECT_EQ(archive_bytes(), archive_before);
  EXPECT_NE(read_file(catalogue.path_of("30")).find("the new words"), std::string::npos);
  const std::string output = catalogue.output();
  EXPECT_NE(output.find("Cannot make the folder data/UNSTORED/: Permission denied."), std::string::npos) << output;
  EXPECT_NE(output.find("Your text is still in the file 30 of the working directory."), std::string::npos);
}

// unzip cannot read it, so the user is asked whether to go on with no
// version kept, then before the editor starts whether to edit an empty
// text; zip cannot update it, so the typed text is parked.
TEST_F(FailedTools, DamagedArchiveIsReportedBeforeTheEditorAndKeepsTheEdit) {
  write_file(catalogue.path_of("data/KARDATA.zip"), "this is no zip archive at all\n");
  const std::string index_before = index_bytes();
  EXPECT_EQ(run({"e", "12", "Y", "Y", ""}).exit_status, 0);
  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
  EXPECT_EQ(archive_bytes(), "this is no zip archive at all\n");
  EXPECT_EQ(read_file(catalogue.path_of("data/UNSTORED/12")), "the new words\n");
  expect_waited_with("   Storing 12 failed; your text is kept in data/UNSTORED/12.");
  const std::string output = catalogue.output();
  EXPECT_LT(output.find("   Extracting 12 failed. Edit an empty text instead? Y/N? "), output.find("Storing 12"));
}

TEST_F(FailedTools, DamagedArchiveAndNoEmptyTextRunsNothingMore) {
  write_file(catalogue.path_of("data/KARDATA.zip"), "this is no zip archive at all\n");
  EXPECT_EQ(run({"e", "12", "N"}).exit_status, 0);
  EXPECT_EQ(archive_bytes(), "this is no zip archive at all\n");
  EXPECT_FALSE(fs::exists(catalogue.path_of("12")));
  EXPECT_FALSE(fs::exists(catalogue.path_of("data/UNSTORED")));
}

TEST_F(FailedTools, EditorThatSavesNothingLeavesTheEntryNotUsed) {
  configure("true", "zip -q");
  const std::string index_before = index_bytes();
  const std::string archive_before = archive_bytes();
  EXPECT_EQ(run({"e", "30", "Y", "Roses", ""}).exit_status, 0);
  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
  EXPECT_EQ(archive_bytes(), archive_before);
  EXPECT_FALSE(fs::exists(catalogue.path_of("30")));
  expect_waited_with("   Storing 30 failed; no file 30 was saved, so 30 is left as it was.");
}

// An editor that is not installed: karvent-cmd's 127, said as such; the
// text stays as stored and no version is left for a store that never came.
TEST_F(FailedTools, EditorThatIsNotInstalledIsNamedAndNothingIsStored) {
  configure("no-such-editor", "zip -q");
  const std::string index_before = index_bytes();
  const std::string archive_before = archive_bytes();
  EXPECT_EQ(run({"e", "12", ""}).exit_status, 0);
  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
  EXPECT_EQ(archive_bytes(), archive_before);
  EXPECT_FALSE(fs::exists(catalogue.path_of("12")));
  EXPECT_FALSE(fs::exists(catalogue.path_of("data/VERSIONS/12")) &&
               !fs::is_empty(catalogue.path_of("data/VERSIONS/12")));
  expect_waited_with("Line 1 (no-such-editor) did not start: not found (127).");
}

TEST_F(FailedTools, ImportFromAMissingFileLeavesTheEntryInactive) {
  const std::string index_before = index_bytes();
  const std::string archive_before = archive_bytes();
  EXPECT_EQ(run({"i", "no-such-file.txt", "30", "Roses", ""}).exit_status, 0);
  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
  EXPECT_EQ(archive_bytes(), archive_before);
  EXPECT_FALSE(fs::exists(catalogue.path_of("30")));
  expect_waited_with("   Copying the incoming file failed; 30 is left as it was.");
}

// The sequence that works shows no message and waits for nothing.
TEST_F(FailedTools, EditThatWorksDoesNotWait) {
  EXPECT_EQ(run({"e", "12"}).exit_status, 0);
  EXPECT_NE(member(12).find("the new words"), std::string::npos);
  EXPECT_EQ(catalogue.output().find(" ENTER? "), std::string::npos);
  EXPECT_FALSE(fs::exists(catalogue.path_of("12")));
}

// ---- X to the catalogue's own files ------------------------------------------

class ExportToOwnFile : public FailedTools, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    FailedTools::SetUp();
    if (IsSkipped()) return;
    // An extract that leaves a mark, so that a run shows even if it changed nothing.
    catalogue.write_config({"true", "true", "sh -c 'touch EXTRACT-RAN; exec unzip -o -qq \"$@\"' x", "zip -q", "", "",
                            "data/", "", "", "", ""});
    fs::create_symlink("data/KARDATA.zip", catalogue.path_of("archive-link"));
  }
};

TEST_P(ExportToOwnFile, IsRefusedWithEveryFileAsItWas) {
  std::string name = GetParam();
  const std::string here = catalogue.working_directory().filename().string();
  if (name.starts_with("../")) name = "../" + here + name.substr(2);
  const FileTree before = files_under(catalogue.working_directory());
  EXPECT_EQ(run({"x", "12", name, ""}).exit_status, 0);
  EXPECT_EQ(files_under(catalogue.working_directory()), before);
  EXPECT_FALSE(fs::exists(catalogue.path_of("EXTRACT-RAN")));
  std::string shown = name;
  if (shown.size() > 32) shown = "..." + shown.substr(shown.size() - 29);
  expect_waited_with("   " + shown + " is one of the catalogue's own files.");
}

INSTANTIATE_TEST_SUITE_P(Names, ExportToOwnFile,
                         ::testing::Values("data/karvent.key", "../data/KARVENT.KEY", "archive-link", "data/KILL.FIL",
                                           "data/kill.fil", "data/KARDATA", "KARVENT.CFG"));

TEST_F(ExportToOwnFile, AnotherExistingFileIsReplaced) {
  write_file(catalogue.path_of("data/old.txt"), "an earlier export\n");
  EXPECT_EQ(run({"x", "12", "data/old.txt"}).exit_status, 0);
  EXPECT_EQ(read_file(catalogue.path_of("data/old.txt")), kOldText);
  EXPECT_TRUE(fs::exists(catalogue.path_of("EXTRACT-RAN")));
}

}  // namespace
}  // namespace karvent
