// SPDX-License-Identifier: MIT
// Lines the catalogue adds to its screen are fitted to their row: a path is
// shortened from the front, where its end still tells the file; anything
// else too long is cut at the row's end.
#include <gtest/gtest.h>

#include <string>

#include "base/fitted_text.h"

namespace karvent {
namespace {

// `name` becomes part of the test's name, so it must be unique and hold only letters and digits.
// `room` is compared with size(), so it counts bytes.
struct FitCase {
  std::string name;
  std::string line;
  size_t room;
  std::string fitted;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of FitCase;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class FittedLine : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittedLine, FitsItsRoom) {
  const FitCase& c = GetParam();
  const std::string fitted = fitted_line(c.line, c.room);
  EXPECT_EQ(fitted, c.fitted);
  // Checked apart from the table, so an expected text that is itself too long fails as well.
  EXPECT_LE(fitted.size(), c.room);
}

// 11 + 100 + 7 = 118 bytes, more than any room below, so a line holding it must be shortened.
const std::string kLongDirectory = "/home/user/" + std::string(100, 'a') + "/notes/";

// The tails are what the room leaves after the other words and the three dots. For the first path
// that is 80 - 19 - 24 - 3 = 34, for the quoted one 80 - 21 - 21 - 3 = 35, and for the longer of
// two paths 40 - 19 - 3 = 18. In the last case the words before the path already take 90 of 80, so
// shortening the path cannot help.
INSTANTIATE_TEST_SUITE_P(
    Lines, FittedLine,
    ::testing::Values(
        FitCase{"ShortLineAsItIs", "Cannot read notes/KARVENT.KEY: Permission denied.", 80,
                "Cannot read notes/KARVENT.KEY: Permission denied."},
        FitCase{"ExactlyTheRoom", std::string(80, 'x'), 80, std::string(80, 'x')},
        FitCase{"PathShortenedFromTheFront", "No such directory: " + kLongDirectory + " (line 7 of KARVENT.CFG)", 80,
                "No such directory: ..." + kLongDirectory.substr(kLongDirectory.size() - 34) +
                    " (line 7 of KARVENT.CFG)"},
        FitCase{"QuotedPathKeepsTheWordsAround", "Create it (mkdir -p '" + kLongDirectory + "') or correct line 7.", 80,
                "Create it (mkdir -p '..." + kLongDirectory.substr(kLongDirectory.size() - 35) +
                    "') or correct line 7."},
        FitCase{"LongestPathOfTwo", "Cannot copy a/b to " + kLongDirectory + "x", 40,
                "Cannot copy a/b to ..." + (kLongDirectory + "x").substr(kLongDirectory.size() + 1 - 18)},
        FitCase{"NoPathIsCut", std::string(100, 'w'), 80, std::string(80, 'w')},
        FitCase{"PathTooShortToGiveEnoughIsCut", std::string(90, 'w') + " a/b/c/d/e/f/g", 80, std::string(80, 'w')}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

// The dots count towards the room: 3 + 17 bytes make 20. A room of 2 has no place for them, so
// just the last two bytes are left.
TEST(FittedTo, KeepsTheEnd) {
  EXPECT_EQ(fitted_to("notes/KARVENT.KEY", 20), "notes/KARVENT.KEY");
  EXPECT_EQ(fitted_to("/a/long/way/to/notes/KARVENT.KEY", 20), "...notes/KARVENT.KEY");
  EXPECT_EQ(fitted_to("abcdef", 2), "ef");
}

}  // namespace
}  // namespace karvent
