/*
 * Checks how names typed the DOS way are matched and found on a file system that tells case apart.
 * The tests of patterns and of splitting work on strings alone. The others share a fixture that
 * builds a temporary directory with four files before each test and removes it afterwards. Their
 * lookups mostly go through path(), which puts that directory in front, and the expected results
 * carry the spelling on disk, so a path merely handed back as typed would fail.
 */
#include "cmd/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace karvent::cmd {
namespace {

// The order of the fields is the order in each row: pattern first, then the name it is tried on.
struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

// Base and extension are matched apart, parted at the last dot of the name. That is why "*." takes
// "README", whose extension is empty, but not "README.md", and why "*.TXT" refuses
// "notes.txt.old", whose extension is "old". Letters match in any case. A leading ? needs a
// character, so "?2" refuses "2", while "12?" takes "12".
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
    for (const WildcardCase& c : cases) {
        // The message gives both strings, as the values compared are only true or false.
        EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
    }
}

// Either character is enough by itself; a name with just a dot and a slash is a plain path.
TEST(HasWildcards, SeesStarAndQuestionMark) {
    EXPECT_TRUE(hasWildcards("12.*"));
    EXPECT_TRUE(hasWildcards("1?"));
    EXPECT_FALSE(hasWildcards("data/KILL.FIL"));
}

// An empty directory means that no slash was typed, so the root has to come back as "/" and not as
// empty.
TEST(SplitLastComponent, SplitsAtTheLastSlash) {
    EXPECT_EQ(splitLastComponent("data/12.*").dir, "data");
    EXPECT_EQ(splitLastComponent("data/12.*").name, "12.*");
    EXPECT_EQ(splitLastComponent("/x").dir, "/");
    EXPECT_EQ(splitLastComponent("12").dir, "");
    EXPECT_EQ(splitLastComponent("12").name, "12");
}

class DosNamesOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // A local array, since mkdtemp changes the text in place; root_ then takes the finished
        // name.
        char pattern[] = "/tmp/karvent-cmd-names-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Made first, because writeFile creates files but no directories.
        ASSERT_EQ(::mkdir(path("Data").c_str(), 0755), 0);
        writeFile("Data/KARVENT.KEY");
        writeFile("Data/12");
        writeFile("Data/12.TXT");
        writeFile("Data/120");
    }
    // Runs after each test, also when an expectation in it failed, so files added by the test go
    // too.
    void TearDown() override {
        const std::string command = "rm -rf '" + root_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }
    // The file is closed when the temporary stream goes, at the end of the statement.
    void writeFile(const std::string& relative) const { std::ofstream(path(relative)) << relative; }

    std::string root_;
};

// Directories are matched in any case as well as files: "DATA/12.txt" gives "Data/12.TXT". In
// "data/../data/12" both "data" parts are corrected and the ".." is not folded away.
TEST_F(DosNamesOnDisk, FindsEachComponentWithoutRegardToCase) {
    EXPECT_EQ(findPath(path("data/karvent.key")), path("Data/KARVENT.KEY"));
    EXPECT_EQ(findPath(path("DATA/12.txt")), path("Data/12.TXT"));
    EXPECT_EQ(findPath(path("Data/12")), path("Data/12"));
    EXPECT_EQ(findPath(path("data/")), path("Data/"));
    EXPECT_EQ(findPath(path("data/../data/12")), path("Data/../Data/12"));
}

// A missing directory gives the same nullopt as a missing file, and so does an empty path.
TEST_F(DosNamesOnDisk, MissingNamesAreNotFound) {
    EXPECT_EQ(findPath(path("data/13")), std::nullopt);
    EXPECT_EQ(findPath(path("nothing/12")), std::nullopt);
    EXPECT_EQ(findPath(path("data/12/")), std::nullopt);  // a file is no directory
    EXPECT_EQ(findPath(""), std::nullopt);
}

TEST_F(DosNamesOnDisk, ExactNameWinsOverOtherCase) {
    // Two files that differ only in case; a file system that ignores case would keep one, and the
    // exact lookups below would fail.
    writeFile("Data/key");
    writeFile("Data/KEY");
    EXPECT_EQ(findPath(path("Data/key")), path("Data/key"));
    EXPECT_EQ(findPath(path("Data/KEY")), path("Data/KEY"));
    // Neither is exact: the first in sorted order, whatever the directory order.
    EXPECT_EQ(findPath(path("Data/Key")), path("Data/KEY"));
}

// "DATA" is put right because it exists, but "new.txt" need not exist and is left alone. With no
// directory to correct, the path comes back as given.
TEST_F(DosNamesOnDisk, NewNameKeepsItsSpellingInAFoundDirectory) {
    EXPECT_EQ(pathForNew(path("DATA/new.txt")), path("Data/new.txt"));
    EXPECT_EQ(pathForNew(path("missing/new.txt")), path("missing/new.txt"));
    EXPECT_EQ(pathForNew("new.txt"), "new.txt");
}

// "120" is left out of the first list, since its base is not "12", but counts among the four of
// "*".
TEST_F(DosNamesOnDisk, NamesMatchingAreSorted) {
    EXPECT_EQ(namesMatching(path("Data"), "12.*"), (std::vector<std::string>{"12", "12.TXT"}));
    EXPECT_EQ(namesMatching(path("Data"), "*").size(), 4u);
    EXPECT_TRUE(namesMatching(path("nothing"), "*").empty());
}

}  // namespace
}  // namespace karvent::cmd
