// SPDX-License-Identifier: MIT
#include "search/description_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/index_file.h"
#include "support/catalogue_fixture.h"
#include "support/printed_text.h"

namespace karvent {
namespace {

// Runs the description search against a test catalogue and a recorded screen, then reads what was
// left there by row and column, both counted from 1. Replies are queued before the command starts,
// because nothing can be typed while it runs; when it asks for more than was queued, EndOfInput is
// thrown. Tests therefore end a run in one of two ways: search_with expects the command to finish
// with its replies used up, and search_until_it_waits expects it to stop at the next question. The
// parameterised suites share the DescriptionSearch helpers and vary the replies, the stored
// entries or the number of hits.
const std::string kHeader = " *** KARVENT  V2.5  *****";
const std::string kColumnHeading = "      Number           Description";
const std::string kResultsPrompt = "            HIT Enter to continue: ? ";

// Builds the text of a fixed-width field: blanks are added on the right, and a text longer than
// width is cut to it.
std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

class DescriptionSearch : public CatalogueFixture {
 protected:
  void type_all(const std::vector<std::string>& replies) {
    for (const std::string& reply : replies) screen.type(reply);
  }

  // Every reply is used and the command asks for nothing more.
  void search_with(const std::vector<std::string>& replies) {
    type_all(replies);
    EXPECT_NO_THROW(search_descriptions(program));
    // A command that ends early would leave replies in the queue and still throw nothing, so both
    // checks are needed to show that the dialogue has the expected length.
    EXPECT_EQ(screen.replies_left(), 0u);
  }

  // The command is left waiting at its next question, the screen as it
  // stands there.
  void search_until_it_waits(const std::vector<std::string>& replies) {
    type_all(replies);
    EXPECT_THROW(search_descriptions(program), EndOfInput);
  }

  // Hits are entries 1 to count without gaps, so the k-th hit is entry k and the expected screens
  // can be written as plain number ranges.
  void put_hits(int count) {
    for (int n = 1; n <= count; ++n) put_record(n, 'Y', "Garden");
  }

  // The entry numbers of the hit lines on rows 7 to 20.
  std::vector<int> hits_shown() const {
    std::vector<int> numbers;
    for (int row = 7; row <= 20; ++row) {
      // The number stands right-aligned in columns 8 to 11; stoi skips its leading blanks, so "
      // 7" gives 7. A blank field means no hit on that row and is passed over, so a gap between
      // hits would not show in the result.
      const std::string number = screen.text_at(row, 8, 4);
      if (number != "    ") numbers.push_back(std::stoi(number));
    }
    return numbers;
  }
};

// --- The questions on row 22 -------------------------------------------

struct QuestionCase {
  std::vector<std::string> replies;  // typed before the question
  std::string row_22;
  int reply_column;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to describe the parameter when
// a case fails; it has to stay in the namespace of the struct.
void PrintTo(const QuestionCase& c, std::ostream* out) {
  *out << "after the replies " << quoted_texts(c.replies) << ", row 22 " << quoted_text(c.row_22)
       << " and the reply at column " << c.reply_column;
}

class SearchQuestions : public DescriptionSearch, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(SearchQuestions, StandWhereTheirRepliesAreTyped) {
  search_until_it_waits(GetParam().replies);
  EXPECT_EQ(screen.row_trimmed(22), GetParam().row_22);
  EXPECT_EQ(screen.cursor_row(), 22);
  EXPECT_EQ(screen.cursor_column(), GetParam().reply_column);
}

// Each reply starts two columns after its question mark. In the last case 31 blanks and the 28
// characters up to the second "?" put that mark in column 59, so the reply is typed at column 61.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchQuestions,
    ::testing::Values(QuestionCase{{}, "Search string:  ?", 19},
                      // the search string prompt is cleared away
                      QuestionCase{{"garden"}, " Search ALL Y/N:?", 19},
                      QuestionCase{{"garden", "n"}, std::string(31, ' ') + " Search from:   ?", 50},
                      QuestionCase{{"garden", "n", "5"}, std::string(31, ' ') + " Search from:   ? 5  To:   ?", 61}));

// --- What a search text finds -------------------------------------------

struct MatchCase {
  std::string typed;
  std::string description;
  bool hit;
};

void PrintTo(const MatchCase& c, std::ostream* out) {
  *out << quoted_text(c.typed) << (c.hit ? " finds " : " does not find ") << quoted_text(c.description);
}

class SearchMatching : public DescriptionSearch, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(SearchMatching, IgnoresTheCaseOfTheLettersAToZOnly) {
  put_record(1, 'Y', GetParam().description);
  // The same three replies serve hits and misses: the text, Y for the whole catalogue, and Enter
  // at the results prompt, which is also asked when nothing was found.
  search_with({GetParam().typed, "Y", ""});
  if (GetParam().hit) {
    EXPECT_EQ(hits_shown(), std::vector<int>{1});
    EXPECT_EQ(screen.text_at(7, 24, 30), padded(GetParam().description, 30));  // as stored
  } else {
    EXPECT_EQ(hits_shown(), std::vector<int>{});
  }
}

// Some letters are written in octal because a hex escape takes in every hex digit after it:
// "\x81ber" would read b and e as part of the escape. The quotes typed around "ens " are not part
// of the text sought; the blank inside them matches the padding after "Gardens". The last two
// cases lie on either side of the 30-character field: 30 letters can match, 31 cannot.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchMatching,
    ::testing::Values(MatchCase{"garden", "Garden tools", true}, MatchCase{"garden", "MY GARDEN", true},
                      MatchCase{"garden", "Gardening", true}, MatchCase{"GARDEN", "the garden shed", true},
                      MatchCase{"garden", "Gard en", false},
                      // an accented letter matches only itself, in the same case (code page
                      // 437: \x82 small e acute, \x90 capital E acute)
                      MatchCase{"\x82", "Caf\x82", true}, MatchCase{"caf\x82", "CAF\x82", true},
                      MatchCase{"\x82", "CAF\x90", false}, MatchCase{"\x90", "caf\x82", false},
                      // \x81 \x9a u and U umlaut, \xa4 \xa5 n and N tilde, \xe5 \xe4 sigma
                      MatchCase{"\201ber", "\232bersicht", false}, MatchCase{"\201BER", "\201bersicht", true},
                      MatchCase{"SE\xa5OR", "se\xa4or", false}, MatchCase{"\xe5", "\xe4", false},
                      MatchCase{"\x85", "\x85", true}, MatchCase{"\x85", "A", false}, MatchCase{"\xe1", "SS", false},
                      // the stored padding is searched too
                      MatchCase{"\"ens \"", "Gardens", true},
                      MatchCase{"abcdefghijklmnopqrstuvwxyzabcd", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", true},
                      MatchCase{"abcdefghijklmnopqrstuvwxyzabcde", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", false}));

TEST_F(DescriptionSearch, FindsInactiveEntriesToo) {
  put_all_inactive();
  put_record(2, 'Y', "Garden");
  put_record(6, 'N', "old garden");
  search_with({"not used", "n", "1", "5", ""});
  // Entry 2 is missing because its description was replaced above, and entry 6 lies outside the
  // range 1 to 5 in any case.
  EXPECT_EQ(hits_shown(), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(screen.text_at(7, 24, 30), padded(std::string(kNotUsedDescription), 30));

  search_with({"garden", "Y", ""});
  EXPECT_EQ(hits_shown(), (std::vector<int>{2, 6}));
}

TEST_F(DescriptionSearch, HitLinesAreNumberedInAFieldOfFour) {
  put_record(7, 'Y', "Garden tools");
  put_record(999, 'N', "garden");
  search_with({"garden", "Y", ""});
  // A hit line is 53 columns wide: 7 blanks, 4 for the number, 12 blanks and 30 for the
  // description, which therefore starts in column 24.
  EXPECT_EQ(screen.row_text(7).substr(0, 53),
            std::string(7, ' ') + "   7" + std::string(12, ' ') + "Garden tools" + std::string(18, ' '));
  EXPECT_EQ(screen.row_text(8).substr(0, 53),
            std::string(7, ' ') + " 999" + std::string(12, ' ') + "garden" + std::string(24, ' '));
  EXPECT_EQ(screen.row_trimmed(9), "");
  EXPECT_EQ(hit_line_text(7, padded("Garden tools", 30)), screen.row_text(7).substr(0, 53));
}

TEST_F(DescriptionSearch, ResultsScreenHasHeaderAndColumnHeading) {
  put_record(3, 'Y', "Garden");
  search_with({"garden", "Y", ""});
  // The questions do not clear the screen, so the count of clears equals the number of results
  // screens opened.
  EXPECT_EQ(screen.clears(), 1);
  EXPECT_EQ(screen.row_trimmed(1), kHeader);
  for (int row : {2, 3, 4, 6}) EXPECT_EQ(screen.row_trimmed(row), "") << row;
  EXPECT_EQ(screen.row_trimmed(5), kColumnHeading);
  EXPECT_EQ(hits_shown(), std::vector<int>{3});
}

// --- Ranges -------------------------------------------------------------

struct RangeCase {
  std::vector<std::string> replies;  // after the search text
  std::vector<int> hits;
};

void PrintTo(const RangeCase& c, std::ostream* out) {
  *out << "the replies " << quoted_texts(c.replies) << " find " << ::testing::PrintToString(c.hits);
}

class SearchRanges : public DescriptionSearch, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(SearchRanges, SearchOnlyTheEntriesAskedFor) {
  // The entries sit on and next to the bounds used in the cases: 4 and 6 show that the range 5 to
  // 5 takes in neither neighbour, and 51 that a range ending at 50 stops there.
  for (int n : {4, 5, 6, 50, 51, 999}) put_record(n, 'Y', "Garden");
  std::vector<std::string> replies{"garden"};
  replies.insert(replies.end(), GetParam().replies.begin(), GetParam().replies.end());
  replies.push_back("");  // the results prompt
  search_with(replies);
  EXPECT_EQ(hits_shown(), GetParam().hits);
}

// A reply other than a lone Y or y, even an empty one, leads to the range questions. Both bounds
// are included, and leading zeros are accepted, so "0050" is 50.
INSTANTIATE_TEST_SUITE_P(Cases, SearchRanges,
                         ::testing::Values(RangeCase{{"Y"}, {4, 5, 6, 50, 51, 999}},
                                           RangeCase{{"y"}, {4, 5, 6, 50, 51, 999}},
                                           RangeCase{{"N", "1", "50"}, {4, 5, 6, 50}},
                                           RangeCase{{"YES", "5", "5"}, {5}},  // only Y or y means all
                                           RangeCase{{"", "0050", "999"}, {50, 51, 999}},
                                           RangeCase{{"n", "7", "49"}, {}}));

class SearchEndings : public DescriptionSearch, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(SearchEndings, EndSilentlyWithoutAResultsScreen) {
  put_record(5, 'Y', "Garden");
  // A refused first number has no second reply queued, so asking for To after it would throw and
  // fail the case.
  search_with(GetParam());
  EXPECT_EQ(screen.clears(), 0);
  EXPECT_EQ(screen.row_trimmed(21), "");  // no message
}

// The order of the bounds counts before their size: 1500 to 1000 ends the command although both
// are above 999, while 1000 to 1000 in SearchRestarts asks again. Six digits are refused outright,
// but the five of "99999" there are read as a number.
INSTANTIATE_TEST_SUITE_P(Cases, SearchEndings,
                         ::testing::Values(std::vector<std::string>{""},                  // no search text
                                           std::vector<std::string>{"garden", "n", ""},   // refused first number
                                           std::vector<std::string>{"garden", "n", "12a"},
                                           std::vector<std::string>{"garden", "n", "123456"},
                                           std::vector<std::string>{"garden", "n", "00"},  // 0: To is not asked
                                           std::vector<std::string>{"garden", "n", "5", ""},
                                           std::vector<std::string>{"garden", "n", "5", "0"},
                                           std::vector<std::string>{"garden", "n", "6", "5"},
                                           std::vector<std::string>{"garden", "n", "1500", "1000"}));

class SearchRestarts : public DescriptionSearch,
                       public ::testing::WithParamInterface<std::pair<std::string, std::string>> {};

TEST_P(SearchRestarts, ABoundAbove999AsksForTheSearchTextAgain) {
  put_record(5, 'Y', "Garden");
  // The second bound is queued even where the first is already 1000, because To is still asked
  // before the restart. The last three replies then make up a complete second search.
  search_with({"garden", "n", GetParam().first, GetParam().second, "garden", "Y", ""});
  EXPECT_EQ(screen.clears(), 1);
  EXPECT_EQ(hits_shown(), std::vector<int>{5});
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchRestarts,
                         ::testing::Values(std::pair<std::string, std::string>{"5", "1000"},
                                           std::pair<std::string, std::string>{"1000", "1000"},
                                           std::pair<std::string, std::string>{"999", "99999"}));

TEST_F(DescriptionSearch, RestartLeavesTheEarlierRangeOnTheRow) {
  search_with({"garden", "n", "5", "1000", ""});
  // The new search prompt blanks the row only up to column 31, so the typed "garden" is gone while
  // the range questions and their replies, from column 32 on, remain.
  EXPECT_EQ(screen.row_trimmed(22),
            padded("Search string:  ?", 31) + " Search from:   ? 5  To:   ? 1000");
}

// --- Screens of 14 hits ---------------------------------------------------

TEST_F(DescriptionSearch, FourteenHitsFillRowsSevenToTwentyThenWait) {
  // One hit more than a screen holds, so the command must stop at the prompt with the fifteenth
  // still to come.
  put_hits(15);
  search_until_it_waits({"garden", "Y"});
  EXPECT_EQ(hits_shown(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(screen.row_trimmed(21), "");
  EXPECT_EQ(screen.text_at(23, 10, 37), kResultsPrompt);
  EXPECT_EQ(screen.cursor_column(), 47);
}

struct ScreensCase {
  int hits;
  int results_prompts;          // how many times the user is asked to go on
  std::vector<int> last_screen;  // the hits on the screen the command ends with
  // False when the hits exactly fill the screens before it: a further screen is opened with its
  // headings, finds nothing to list and ends without a prompt.
  bool last_screen_waits;
};

void PrintTo(const ScreensCase& c, std::ostream* out) {
  *out << c.hits << " hits, " << c.results_prompts << " results prompts, the last screen "
       << ::testing::PrintToString(c.last_screen) << (c.last_screen_waits ? " waiting" : " not waiting");
}

class SearchScreens : public DescriptionSearch, public ::testing::WithParamInterface<ScreensCase> {};

TEST_P(SearchScreens, AskToGoOnAfterEveryScreenThatHoldsHitsOrWhenNothingWasFound) {
  put_hits(GetParam().hits);
  std::vector<std::string> replies{"garden", "Y"};
  // Needs results_prompts to be at least 1; with 0 the count would turn into a huge unsigned
  // number.
  replies.insert(replies.end(), GetParam().results_prompts - 1, "");
  search_until_it_waits(replies);  // one reply short: it still waits

  replies.push_back("");
  // The command starts again from its first question, so the whole list of replies is queued anew,
  // now with the last Enter included.
  search_with(replies);
  EXPECT_EQ(screen.row_trimmed(1), kHeader);
  EXPECT_EQ(screen.row_trimmed(5), kColumnHeading);
  EXPECT_EQ(hits_shown(), GetParam().last_screen);
  // The 46 columns are the 9 blanks before the prompt and its own 37 characters, so the blank case
  // shows that no part of an earlier prompt was left behind.
  EXPECT_EQ(screen.text_at(23, 1, 46),
            GetParam().last_screen_waits ? std::string(9, ' ') + kResultsPrompt : std::string(46, ' '));
}

// With 28 hits, two full screens each ask to go on and a third shows only the headings, hence two
// prompts and no hits at the end.
INSTANTIATE_TEST_SUITE_P(Cases, SearchScreens,
                         ::testing::Values(ScreensCase{0, 1, {}, true},  // the empty results screen
                                           ScreensCase{13, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, true},
                                           ScreensCase{14, 1, {}, false},  // only the headings, no prompt
                                           ScreensCase{15, 2, {15}, true},
                                           ScreensCase{28, 2, {}, false}));

// --- Colours ----------------------------------------------------------------

TEST_F(DescriptionSearch, ColourModeUsesQuestionHeadingAndBodyColours) {
  program.colour_mode = true;
  put_hits(15);
  search_until_it_waits({});
  EXPECT_EQ(screen.cell(22, 1).foreground, 14);
  search_until_it_waits({"garden", "n", "1"});
  // Column 33 is the S of "Search from:" and column 53 the T of "To:", after the one-digit reply
  // "1"; a longer first number would move the second question to the right.
  EXPECT_EQ(screen.cell(22, 33).foreground, 14);
  EXPECT_EQ(screen.cell(22, 53).foreground, 14);

  // Fifteen hits within 1 to 20 need two Enters, one for the full screen and one for the screen
  // with hit 15, which is the one examined below.
  search_with({"garden", "n", "1", "20", "", ""});
  EXPECT_EQ(screen.cell(1, 2).foreground, 2);
  EXPECT_EQ(screen.cell(5, 7).foreground, 3);   // the heading of the second screen
  EXPECT_EQ(screen.cell(7, 11).foreground, 3);  // hit 15
  EXPECT_EQ(screen.cell(23, 22).foreground, 14);
}

TEST_F(DescriptionSearch, MonochromeChangesNoColour) {
  put_hits(15);
  search_with({"garden", "n", "1", "20", "", ""});
  // Shows that the run got as far as the second screen, so the count of zero colour changes covers
  // the questions, headings, hits and prompts.
  EXPECT_EQ(hits_shown(), std::vector<int>{15});
  EXPECT_EQ(screen.colour_changes(), 0);
}

}  // namespace
}  // namespace karvent
