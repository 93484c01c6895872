// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"
#include "search/case_folding.h"
#include "search/text_search.h"
#include "support/printed_text.h"

namespace karvent {
namespace {

struct FoldCase {
  std::string text;
  std::string folded;
};

void PrintTo(const FoldCase& c, std::ostream* out) { *out << quoted_text(c.text); }

class Folding : public ::testing::TestWithParam<FoldCase> {};

TEST_P(Folding, FollowsUnicodeSimpleCaseFolding) {
  std::string folded = "old content";
  ASSERT_TRUE(fold_utf8(GetParam().text, folded));
  EXPECT_EQ(folded, GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(Cases, Folding,
                         ::testing::Values(FoldCase{"", ""}, FoldCase{"Garden TOOLS 12\r\n", "garden tools 12\r\n"},
                                           FoldCase{"\303\234BER \xC3\x89T\xC3\x89",
                                                    "\303\274ber \xC3\xA9t\xC3\xA9"},  // Über ÉTÉ
                                           FoldCase{"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8"},  // ПРИ
                                           FoldCase{"\xCF\x82", "\xCF\x83"},      // final sigma folds as sigma
                                           FoldCase{"\xE2\x84\xAA", "k"},         // the Kelvin sign, 3 bytes to 1
                                           FoldCase{"\xC8\xBA", "\xE2\xB1\xA5"},  // A with stroke, 2 bytes to 3
                                           FoldCase{"\xE1\xBA\x9E", "\xC3\x9F"},  // capital sharp s is sharp s
                                           FoldCase{"\xC3\x9F", "\xC3\x9F"},      // sharp s stays one letter
                                           FoldCase{"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret, beyond the BMP
                                           // longer than the eight bytes read at once, the growth past the end
                                           FoldCase{"ABCDEFGHIJ\xC8\xBA\xC8\xBA\xC8\xBA",
                                                    "abcdefghij\xE2\xB1\xA5\xE2\xB1\xA5\xE2\xB1\xA5"}));

TEST(Folding, RefusesWhatIsNotUtf8) {
  std::string folded;
  for (const std::string bad : {"caf\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "abc\xE2\x84", "\xFF"}) {
    EXPECT_FALSE(fold_utf8(bad, folded)) << quoted_text(bad);
    EXPECT_EQ(is_valid_utf8(bad), false);
  }
}

// --- The first matching line ----------------------------------------------

struct HitCase {
  std::string word;
  std::string text;
  int line_number;  // 0: no hit
  std::string line;
  size_t column;
};

void PrintTo(const HitCase& c, std::ostream* out) { *out << quoted_text(c.word) << " in " << quoted_text(c.text); }

class FirstHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(FirstHit, NamesTheLineAndTheColumn) {
  TextSearcher searcher(GetParam().word);
  const std::optional<LineHit> hit = searcher.first_hit(GetParam().text);
  if (GetParam().line_number == 0) {
    EXPECT_FALSE(hit);
    return;
  }
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->line_number, GetParam().line_number);
  EXPECT_EQ(hit->line, GetParam().line);
  EXPECT_EQ(hit->column, GetParam().column);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstHit,
    ::testing::Values(HitCase{"jam", "bread\njam\n", 2, "jam", 0},
                      HitCase{"JAM", "one\r\ntwo\r\nplum Jam\r\njam\r\n", 3, "plum Jam", 5},  // CR LF, the first
                      HitCase{"jam", "no line end: jam", 1, "no line end: jam", 13},
                      HitCase{"jam", "jelly\n", 0, "", 0},
                      // characters, not bytes, before the word; a folding that
                      // changes the length moves neither the line nor the column
                      HitCase{"jam", "\xE2\x84\xAA\xC3\xA9\n\xC8\xBA\xC8\xBA jam\n", 2, "\xC8\xBA\xC8\xBA jam", 3},
                      // code page 437 text, a code page 437 word
                      HitCase{"\232ber", "x\n\201ber\n", 2, "\303\274ber", 0},
                      HitCase{"\303\234ber", "x\n\201ber\n", 2, "\303\274ber", 0},
                      // a word across a line end is never a hit
                      HitCase{"a b", "a\nb\n", 0, "", 0}));

}  // namespace
}  // namespace karvent
