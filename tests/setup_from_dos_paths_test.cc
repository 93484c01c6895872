// SPDX-License-Identifier: MIT
// DOS paths of data directory lines, the DOS directory a copied folder was,
// and where each line lies in that folder.
#include "setup/from_dos_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/dos_names.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

using Names = std::vector<std::string>;

struct ParseCase {
  std::string text;
  std::string drive;
  bool rooted;
  Names names;
  std::string file_prefix;
};

TEST(FromDosPaths, APathIsItsDriveItsDirectoriesAndThePrefixAfterTheLastSeparator) {
  // Whatever follows the last separator is a file prefix, not a directory: c:\karvent\notes gives
  // the names {karvent} and the prefix notes, while a closing backslash leaves the prefix empty.
  // The drive comes back in upper case, the names as they were typed, and a doubled separator adds
  // no empty name.
  const ParseCase cases[] = {
      {"C:\\KARVENT\\NOTES\\", "C", true, {"KARVENT", "NOTES"}, ""},
      {"c:\\karvent\\notes", "C", true, {"karvent"}, "notes"},
      {"NOTES\\", "", false, {"NOTES"}, ""},
      {"B:", "B", false, {}, ""},
      {"C:NOTES\\", "C", false, {"NOTES"}, ""},
      {"\\\\KARVENT\\\\NOTES\\", "", true, {"KARVENT", "NOTES"}, ""},
      {"C:/KARVENT/NOTES/", "C", true, {"KARVENT", "NOTES"}, ""},
      {"C:\\", "C", true, {}, ""},
      {"1:\\X\\", "", false, {"1:", "X"}, ""},  // not a drive letter
      {"", "", false, {}, ""},
  };
  for (const ParseCase& c : cases) {
    const DosPath path = parse_dos_path(c.text);
    EXPECT_EQ(path.drive, c.drive) << c.text;
    EXPECT_EQ(path.rooted, c.rooted) << c.text;
    EXPECT_EQ(path.names, c.names) << c.text;
    EXPECT_EQ(path.file_prefix, c.file_prefix) << c.text;
  }
}

TEST(FromDosPaths, TheDirectoryGivenMustBeNamedFromARoot) {
  // No value stands for a refusal. C:KARVENT is refused although it has a drive, since it depends
  // on a current directory; "." and ".." are resolved, so C:\OLD\..\KARVENT\. comes out as
  // C:\KARVENT.
  const std::map<std::string, std::optional<std::string>> cases = {
      {"C:\\KARVENT", "C:\\KARVENT"},
      {"c:\\karvent\\", "C:\\karvent"},
      {"\\KARVENT", "\\KARVENT"},
      {"C:\\", "C:\\"},
      {"C:\\OLD\\..\\KARVENT\\.", "C:\\KARVENT"},
      {"C:/DATA/KARVENT", "C:\\DATA\\KARVENT"},
      {"KARVENT", std::nullopt},
      {"C:KARVENT", std::nullopt},
      {"C:", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    const std::optional<DosDirectory> directory = parse_dos_directory(text);
    EXPECT_EQ(directory.has_value(), expected.has_value()) << text;
    // A wrong refusal is already reported above; this guard keeps an empty optional from being
    // dereferenced.
    if (directory && expected) {
      EXPECT_EQ(dos_directory_text(*directory), *expected) << text;
    }
  }
}

// The folder as a map of the directories in each directory.
class FakeFolder {
 public:
  // The keys are Linux paths from the folder, each ending in a slash, with the empty key for the
  // folder itself.
  explicit FakeFolder(std::map<std::string, Names> directories) : directories_(std::move(directories)) {}
  // The finder holds a pointer to this object, so the FakeFolder must outlive it; the tests keep
  // the folder in a local variable for that reason.
  DirectoryFinder finder() const {
    return [this](const std::string& linux_dir, const std::string& name) -> std::optional<std::string> {
      const auto listed = directories_.find(linux_dir);
      if (listed == directories_.end()) return std::nullopt;
      for (const std::string& candidate : listed->second) {
        // The name is returned as the folder spells it, not as it was asked for, which is how
        // RECIPES in a line can become Recipes.
        if (equals_ignoring_case(candidate, name)) return candidate;
      }
      return std::nullopt;
    };
  }

 private:
  std::map<std::string, Names> directories_;
};

// An empty linux_line is a real result, the folder itself; only std::nullopt means that the line
// is left alone, and only then is the reason checked.
struct MappingCase {
  std::string line;
  std::optional<std::string> linux_line;
  std::string reason;  // a part of it, for a line left alone
};

TEST(FromDosPaths, ALineInsideTheFolderBecomesItsLinuxPath) {
  const FakeFolder folder(std::map<std::string, Names>{{"", {"notes", "Recipes", "letters"}}, {"notes/", {"old"}}});
  const DosDirectory karvent = *parse_dos_directory("C:\\KARVENT");
  // In C:\KARVENT\NOTES\NT the folder's own directory falls away, NOTES is found as notes, and NT
  // is kept as typed without being looked up, giving notes/NT. A directory that is not found
  // leaves the whole line alone.
  const MappingCase cases[] = {
      {"C:\\KARVENT\\", "", ""},
      {"C:\\KARVENT\\NOTES\\", "notes/", ""},
      {"c:\\karvent\\recipes\\", "Recipes/", ""},
      {"C:\\KARVENT\\NOTES\\OLD\\", "notes/old/", ""},
      {"C:/KARVENT/NOTES/", "notes/", ""},
      {"\\KARVENT\\NOTES\\", "notes/", ""},  // the current drive was the folder's
      {"NOTES\\", "notes/", ""},             // from where the catalogue ran
      {"C:NOTES\\", "notes/", ""},
      {"C:", "", ""},
      {"..\\KARVENT\\NOTES\\", "notes/", ""},
      {"C:\\KARVENT\\NOTES\\..\\LETTERS\\", "letters/", ""},
      {"C:\\KARVENT\\NOTES\\NT", "notes/NT", ""},  // a prefix stays a prefix
      {"C:\\KARVENT\\WORK\\", std::nullopt, "there is no directory WORK in this folder"},
      {"C:\\KARVENT\\NOTES\\NEW\\", std::nullopt, "there is no directory NEW in notes/"},
      {"D:\\KARVENT\\NOTES\\", std::nullopt, "it is on drive D:"},
      {"D:NOTES\\", std::nullopt, "it is on drive D:"},
      {"C:\\KARVENT", std::nullopt, "not inside C:\\KARVENT"},  // files C:\KARVENTKARVENT.KEY
      {"C:\\KARVENTS\\", std::nullopt, "not inside C:\\KARVENT"},
      {"C:\\KARVENT\\..\\OTHER\\", std::nullopt, "not inside C:\\KARVENT"},
      {"C:\\", std::nullopt, "not inside C:\\KARVENT"},
      {"C:\\KARVENT\\NOTES\\..", std::nullopt, "ends in \"..\""},
      {"C:\\KARVENT\\X:Y", std::nullopt, "would read as a DOS path"},
  };
  for (const MappingCase& c : cases) {
    const LineMapping mapping = map_data_directory(c.line, karvent, folder.finder());
    EXPECT_EQ(mapping.linux_line, c.linux_line) << c.line;
    if (!c.linux_line) {
      // The reason is searched for a part only, so the wording around it may change without
      // breaking the table.
      EXPECT_NE(mapping.reason.find(c.reason), std::string::npos) << c.line << ": " << mapping.reason;
    }
  }
}

TEST(FromDosPaths, AFolderGivenWithoutItsDriveTakesLinesOfAnyDrive) {
  const FakeFolder folder(std::map<std::string, Names>{{"", {"notes"}}});
  const DosDirectory karvent = *parse_dos_directory("\\KARVENT");
  // This same line would be refused for a folder given as C:\KARVENT, because of its drive.
  EXPECT_EQ(map_data_directory("D:\\KARVENT\\NOTES\\", karvent, folder.finder()).linux_line, "notes/");
  EXPECT_EQ(map_data_directory("C:\\KARVENT\\", karvent, folder.finder()).linux_line, "");
}

// Each case has five lines, empty where unused; the failure messages read lines[0], so the list
// must not be empty.
struct GuessCase {
  Names lines;
  std::string folder_name;
  std::optional<std::string> guess;
};

TEST(FromDosPaths, TheFolderIsGuessedByItsNameAmongTheLinesDirectories) {
  // With two lines under C:\KARVENT, one of them in lower case, against one under D:\OLD\KARVENT,
  // drive C wins by 2 to 1; at one each, the line that comes first decides. Lines without a root
  // give no guess even where the name fits.
  const GuessCase cases[] = {
      {{"C:\\KARVENT\\NOTES\\", "C:\\KARVENT\\", "", "", ""}, "karvent", "C:\\KARVENT"},
      {{"C:\\KARVENT\\NOTES\\", "", "", "", ""}, "Karvent", "C:\\KARVENT"},
      {{"C:\\KARVENT\\NOTES\\", "", "", "", ""}, "notes", "C:\\KARVENT\\NOTES"},
      {{"C:\\DATA\\KARVENT\\NOTES\\", "", "", "", ""}, "karvent", "C:\\DATA\\KARVENT"},
      {{"C:\\KARVENT\\..\\KARVENT\\", "", "", "", ""}, "karvent", "C:\\KARVENT"},
      // The directory most lines lie in, the earliest of equals.
      {{"D:\\OLD\\KARVENT\\", "C:\\KARVENT\\A\\", "c:\\karvent\\B\\", "", ""}, "karvent", "C:\\KARVENT"},
      {{"D:\\OLD\\KARVENT\\", "C:\\KARVENT\\A\\", "", "", ""}, "karvent", "D:\\OLD\\KARVENT"},
      // Nothing to go by.
      {{"C:\\KARVENT\\NOTES\\", "", "", "", ""}, "copy-of-karvent", std::nullopt},
      {{"KARVENT\\NOTES\\", "karvent/", "", "", ""}, "karvent", std::nullopt},
      {{"", "", "", "", ""}, "karvent", std::nullopt},
  };
  for (const GuessCase& c : cases) {
    const std::optional<DosDirectory> guess = guess_dos_directory(c.lines, c.folder_name);
    EXPECT_EQ(guess.has_value(), c.guess.has_value()) << c.lines[0] << " for " << c.folder_name;
    if (guess && c.guess) {
      EXPECT_EQ(dos_directory_text(*guess), *c.guess) << c.lines[0];
    }
  }
}

TEST(FromDosPaths, ADirectoryIsFoundOnTheDiskByItsExactNameFirstThenInAnyCase) {
  TempDir dir;
  dir.enter();
  std::filesystem::create_directories("notes/old");
  // This pair differs only in case, so the test needs a file system that tells case apart.
  std::filesystem::create_directories("Both");
  std::filesystem::create_directories("BOTH");
  std::filesystem::create_directories("DATA");
  // The file matches "data" exactly, yet the search must pass over it and go on to the directory
  // DATA.
  write_file("data", "a file of that name, which is no directory");

  EXPECT_EQ(find_directory_in_any_case("", "NOTES"), "notes");
  // Only the name found is returned, without the notes/ it was looked for in.
  EXPECT_EQ(find_directory_in_any_case("notes/", "OLD"), "old");
  EXPECT_EQ(find_directory_in_any_case("", "BOTH"), "BOTH");
  EXPECT_EQ(find_directory_in_any_case("", "Both"), "Both");
  EXPECT_EQ(find_directory_in_any_case("", "data"), "DATA");
  EXPECT_EQ(find_directory_in_any_case("", "WORK"), std::nullopt);
  // A directory that cannot be listed because it does not exist gives no result rather than an
  // exception.
  EXPECT_EQ(find_directory_in_any_case("missing/", "X"), std::nullopt);
}

}  // namespace
}  // namespace karvent
