// SPDX-License-Identifier: MIT
#include "base/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace karvent {
namespace {

// Rows are filled by position, and pattern and name have the same type, so two strings given in
// the wrong order would still compile.
struct WildcardCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(MatchesWildcard, FollowsDosRules) {
  const WildcardCase cases[] = {
      {"12.*", "12", true},
      {"12.*", "12.TXT", true},
      {"12.*", "12.bak", true},
      {"12.*", "12.", true},
      {"12.*", "120", false},
      {"12.*", "120.TXT", false},
      {"12.*", "x12.TXT", false},
      {"12.*", "12.tar.gz", false},  // the base is "12.tar"
      {"12", "12", true},
      {"12", "12.TXT", false},
      {"kill.fil", "KILL.FIL", true},
      {"*.TXT", "notes.txt", true},
      {"*.TXT", "notes.txt.old", false},
      {"*.*", "anything", true},
      {"*.*", "a.b.c", true},
      {"*", "a.b.c", true},
      {"*.", "README", true},
      {"*.", "README.md", false},
      {"?2", "12", true},
      {"?2", "2", false},
      {"12?", "12", true},  // a trailing ? may stand for nothing
      {"12?", "123", true},
      {"12?", "1234", false},
      {"A?B", "AB", false},
      {"A?B", "AXB", true},
      {"12.???", "12", true},
      {"12.???", "12.TX", true},
      {"12.???", "12.TEXT", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*ab", "aab", true},
  };
  // EXPECT, unlike ASSERT, goes on after a failure, so one run names every row that is wrong.
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(matches_wildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

// A dot or a slash alone does not make a pattern.
TEST(HasWildcards, SeesStarAndQuestionMark) {
  EXPECT_TRUE(has_wildcards("12.*"));
  EXPECT_TRUE(has_wildcards("1?"));
  EXPECT_FALSE(has_wildcards("data/KILL.FIL"));
}

// The slash that parts the two goes to neither half, except at the root: "/x" gives "/", so that
// it stays apart from a bare "12", whose directory is empty.
TEST(SplitLastComponent, SplitsAtTheLastSlash) {
  EXPECT_EQ(split_last_component("data/12.*").dir, "data");
  EXPECT_EQ(split_last_component("data/12.*").name, "12.*");
  EXPECT_EQ(split_last_component("/x").dir, "/");
  EXPECT_EQ(split_last_component("12").dir, "");
  EXPECT_EQ(split_last_component("12").name, "12");
}

// Each test has a fresh directory of its own, so the files one test adds are never there for the
// next. The lookups depend on the exact case of the names made here.
class DosNamesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final letters over the X's, so this must be an array that can be written
    // to, not a pointer to a literal.
    char pattern[] = "/tmp/karvent-cmd-names-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    // root_ must be set by now, as path() reads it, and the directory must be there before the
    // files: an ofstream makes none.
    ASSERT_EQ(::mkdir(path("Data").c_str(), 0755), 0);
    write_file("Data/KARVENT.KEY");
    write_file("Data/12");
    write_file("Data/12.TXT");
    // A near miss for "12.*", and the fourth name that "*" counts.
    write_file("Data/120");
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + root_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  // A slash at the end of `relative` is kept; the tests of "data/" and "data/12/" need it.
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the next lookup. It holds its own relative name.
  void write_file(const std::string& relative) const { std::ofstream(path(relative)) << relative; }

  std::string root_;
};

// The answer has the spelling on disk, not the one typed. A ".." stays in the path as it is, and
// the lookup goes on after it; a slash at the end stays too.
TEST_F(DosNamesOnDisk, FindsEachComponentWithoutRegardToCase) {
  EXPECT_EQ(find_path(path("data/karvent.key")), path("Data/KARVENT.KEY"));
  EXPECT_EQ(find_path(path("DATA/12.txt")), path("Data/12.TXT"));
  EXPECT_EQ(find_path(path("Data/12")), path("Data/12"));
  EXPECT_EQ(find_path(path("data/")), path("Data/"));
  EXPECT_EQ(find_path(path("data/../data/12")), path("Data/../Data/12"));
}

TEST_F(DosNamesOnDisk, MissingNamesAreNotFound) {
  EXPECT_EQ(find_path(path("data/13")), std::nullopt);
  EXPECT_EQ(find_path(path("nothing/12")), std::nullopt);
  EXPECT_EQ(find_path(path("data/12/")), std::nullopt);  // a file is no directory
  EXPECT_EQ(find_path(""), std::nullopt);
}

TEST_F(DosNamesOnDisk, ExactNameWinsOverOtherCase) {
  // Both files can only exist where the file system tells case apart. For "Key", which is neither,
  // "KEY" comes first, since capitals sort before small letters in ASCII.
  write_file("Data/key");
  write_file("Data/KEY");
  EXPECT_EQ(find_path(path("Data/key")), path("Data/key"));
  EXPECT_EQ(find_path(path("Data/KEY")), path("Data/KEY"));
  // Neither is exact: the first in sorted order, whatever the directory order.
  EXPECT_EQ(find_path(path("Data/Key")), path("Data/KEY"));
}

// Only the directory is looked up; the last name is the caller's choice and stays as typed. Where
// the directory is not found, the whole path comes back unchanged.
TEST_F(DosNamesOnDisk, NewNameKeepsItsSpellingInAFoundDirectory) {
  EXPECT_EQ(path_for_new(path("DATA/new.txt")), path("Data/new.txt"));
  EXPECT_EQ(path_for_new(path("missing/new.txt")), path("missing/new.txt"));
  EXPECT_EQ(path_for_new("new.txt"), "new.txt");
}

// A backslash parts a path typed the DOS way, unless the name as typed is
// there: a Linux file name may hold one.
TEST_F(DosNamesOnDisk, DosPathsAreFoundAsTheirComponents) {
  const struct {
    // Both are relative to root_; nullopt means that nothing is to be found.
    std::string typed;
    std::optional<std::string> found;
  } cases[] = {
      {"DATA\\KARVENT.KEY", "Data/KARVENT.KEY"},
      {"data\\12.txt", "Data/12.TXT"},
      {"Data\\", "Data/"},
      {"data\\..\\data/12", "Data/../Data/12"},
      {"data\\13", std::nullopt},
      {"back\\slash", "back\\slash"},  // a Linux name holding a backslash
  };
  // This must be there before the loop: without it the name would be taken as "slash" in a
  // directory "back", and its row would fail.
  write_file("back\\slash");
  for (const auto& c : cases) {
    const std::optional<std::string> expected = c.found ? std::optional(path(*c.found)) : std::nullopt;
    EXPECT_EQ(find_path(path(c.typed)), expected) << c.typed;
  }
  // The new name keeps its capitals, but the backslash before it becomes a slash.
  EXPECT_EQ(path_for_new(path("DATA\\New.Txt")), path("Data/New.Txt"));
  // Only the separators change here; "NOTES" is not put in another case.
  EXPECT_EQ(dos_path("NOTES\\KILL.FIL"), "NOTES/KILL.FIL");
  EXPECT_EQ(dos_path("notes/KILL.FIL"), "notes/KILL.FIL");
}

// The names come without their directory. A directory that is not there gives an empty list, as
// one without a match does.
TEST_F(DosNamesOnDisk, NamesMatchingAreSorted) {
  EXPECT_EQ(names_matching(path("Data"), "12.*"), (std::vector<std::string>{"12", "12.TXT"}));
  EXPECT_EQ(names_matching(path("Data"), "*").size(), 4u);
  EXPECT_TRUE(names_matching(path("nothing"), "*").empty());
}

}  // namespace
}  // namespace karvent
