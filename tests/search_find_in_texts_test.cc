// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_table.h"
#include "index/index_file.h"
#include "screen/prompts.h"
#include "search/description_search.h"
#include "search/find_in_texts.h"
#include "support/catalogue_fixture.h"
#include "support/printed_text.h"
#include "support/zip_writer.h"

namespace karvent {
namespace {

const std::string kHeader = " *** KARVENT  V2.5  *****";
const std::string kColumnHeading = "      Number           Description";
const std::string kResultsPrompt = "            HIT Enter to continue: ? ";

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

class FindInTexts : public CatalogueFixture {
 protected:
  FindInTexts() { put_all_inactive(); }

  std::filesystem::path archive() const { return dir.path() / "data" / "KARDATA.zip"; }

  // Active entries 1 to count, each with a text that holds the word.
  void put_texts_with_the_word(int count) {
    std::vector<MemberToWrite> members;
    for (int n = 1; n <= count; ++n) {
      put_record(n, 'Y', "Note " + std::to_string(n));
      members.push_back({std::to_string(n), "first line\nthe marmalade of " + std::to_string(n) + "\n"});
    }
    write_zip(archive(), members);
  }

  // Every reply is used and F asks for nothing more.
  void find_with(const std::vector<std::string>& replies) {
    for (const std::string& reply : replies) screen.type(reply);
    EXPECT_NO_THROW(find_in_texts(program));
    EXPECT_EQ(screen.replies_left(), 0u);
  }

  // The entry numbers of the hit lines on rows 7 to 20.
  std::vector<int> hits_shown() const {
    std::vector<int> numbers;
    for (int row = 7; row <= 20; ++row) {
      const std::string number = screen.text_at(row, 8, 4);
      if (number != "    ") numbers.push_back(std::stoi(number));
    }
    return numbers;
  }

  void expect_results_screen() const {
    EXPECT_EQ(screen.row_trimmed(1), kHeader);
    EXPECT_EQ(screen.row_trimmed(5), kColumnHeading);
    EXPECT_EQ(screen.row_trimmed(6), "");
  }
};

TEST_F(FindInTexts, IsACommandOfTheLoop) {
  bool found = false;
  for (const Command& command : command_table()) found = found || (command.text == "F" && command.run == find_in_texts);
  EXPECT_TRUE(found);
}

TEST_F(FindInTexts, AsksOnThePromptLine) {
  put_texts_with_the_word(1);
  EXPECT_THROW(find_in_texts(program), EndOfInput);
  EXPECT_EQ(screen.row_trimmed(22), "Find in texts:");
  EXPECT_EQ(screen.cursor_row(), 22);
  EXPECT_EQ(screen.cursor_column(), 16);
}

TEST_F(FindInTexts, AnEmptyReplyEndsWithNothingShown) {
  put_texts_with_the_word(1);
  find_with({"   "});
  EXPECT_EQ(screen.row_trimmed(1), "");
  EXPECT_EQ(screen.row_trimmed(5), "");
}

TEST_F(FindInTexts, AHitShowsSsRowAndTheFirstMatchingLine) {
  put_record(7, 'Y', "Breakfast");
  write_zip(archive(), {{"7", "eggs\r\n\tToast and MARMALADE\r\nmarmalade again\r\n"}});
  find_with({"marmalade", ""});
  expect_results_screen();
  EXPECT_EQ(screen.row_text(7), hit_line_text(7, padded("Breakfast", 30)) + "  " + padded("Toast and MARMALADE", 25));
  EXPECT_EQ(screen.row_trimmed(8), "");
  EXPECT_EQ(screen.row_text(23).substr(9), kResultsPrompt + std::string(80 - 9 - kResultsPrompt.size(), ' '));
}

// A line of wide letters, and one holding controls, stays on its row:
// column 80 is left as it was and the next row is untouched.
TEST_F(FindInTexts, AHitLineInItsOwnLettersEndsBeforeColumn80) {
  put_record(7, 'Y', "Breakfast");
  put_record(8, 'Y', "Lunch");
  const std::string wide = "\346\227\245\346\234\254\350\252\236";  // three wide letters
  // A C1 control (CSI) and a bidi override: each "?".
  write_zip(archive(),
            {{"7", "jam " + wide + wide + wide + wide + wide + "\n"}, {"8", "jam \302\2332J \342\200\256x\n"}});
  find_with({"jam", ""});
  // "jam " and eight wide letters take 20 columns: a ninth would not leave
  // room for the cut.
  EXPECT_EQ(screen.row_shown(7),
            hit_line_text(7, padded("Breakfast", 30)) + "  jam " + wide + wide + "\346\227\245\346\234\254...");
  EXPECT_EQ(screen.text_at(7, 76, 5), "...  ");
  EXPECT_EQ(screen.row_shown(8), hit_line_text(8, padded("Lunch", 30)) + "  jam ?2J ?x");
  EXPECT_EQ(screen.row_trimmed(9), "");
}

TEST_F(FindInTexts, FourteenHitsFillOneScreenAndTheNextShowsOnlyHeadings) {
  put_texts_with_the_word(14);
  find_with({"marmalade", ""});
  // The second screen: headings only, and no second prompt was asked.
  expect_results_screen();
  EXPECT_EQ(hits_shown(), std::vector<int>{});
}

TEST_F(FindInTexts, FifteenHitsGoFourteenAndOne) {
  put_texts_with_the_word(15);
  screen.type("marmalade");
  EXPECT_THROW(find_in_texts(program), EndOfInput);  // waits at the first screen's prompt
  EXPECT_EQ(hits_shown(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(screen.text_at(23, 10, static_cast<int>(kResultsPrompt.size())), kResultsPrompt);

  find_with({"marmalade", "", ""});
  expect_results_screen();
  EXPECT_EQ(hits_shown(), std::vector<int>{15});
}

TEST_F(FindInTexts, NoHitShowsTheEmptyResultsScreen) {
  put_texts_with_the_word(3);
  find_with({"quince", ""});
  expect_results_screen();
  EXPECT_EQ(hits_shown(), std::vector<int>{});
  EXPECT_EQ(screen.text_at(23, 10, static_cast<int>(kResultsPrompt.size())), kResultsPrompt);
}

TEST_F(FindInTexts, WithNoArchiveYetNothingIsFound) {
  put_record(1, 'Y', "Described, never stored");
  find_with({"anything", ""});
  expect_results_screen();
  EXPECT_EQ(hits_shown(), std::vector<int>{});
}

TEST_F(FindInTexts, SearchesOnlyTheTextsOfActiveEntries) {
  put_record(2, 'Y', "Kept");
  put_record(3, 'N', "...... Not used");
  write_zip(archive(), {{"3", "jam\n"}, {"2", "jam\n"}, {"1", "jam\n"}, {"02", "jam\n"}, {"notes/2", "jam\n"}});
  find_with({"jam", ""});
  EXPECT_EQ(hits_shown(), std::vector<int>{2});
}

TEST_F(FindInTexts, ListsTheHitsInEntryOrderWhateverTheArchiveOrder) {
  for (int n : {5, 9, 40}) put_record(n, 'Y', "Entry");
  write_zip(archive(), {{"40", "jam\n"}, {"5", "jam\n"}, {"9", "jam\n"}});
  find_with({"jam", ""});
  EXPECT_EQ(hits_shown(), (std::vector<int>{5, 9, 40}));
}

// --- Letter case ----------------------------------------------------------

struct CaseCase {
  std::string typed;  // UTF-8, as typed
  std::string text;   // the member's bytes
  std::string shown;  // UTF-8, the text's line as the hit row shows it; empty where no hit
};

void PrintTo(const CaseCase& c, std::ostream* out) { *out << quoted_text(c.typed) << " in " << quoted_text(c.text); }

class FindCases : public FindInTexts, public ::testing::WithParamInterface<CaseCase> {};

TEST_P(FindCases, IgnoreTheCaseOfEveryLetter) {
  put_record(1, 'Y', "Text");
  write_zip(archive(), {{"1", GetParam().text}});
  find_with({GetParam().typed, ""});
  if (GetParam().shown.empty()) {
    EXPECT_EQ(hits_shown(), std::vector<int>{});
  } else {
    ASSERT_EQ(hits_shown(), std::vector<int>{1});
    EXPECT_EQ(screen.row_shown(7).substr(55), GetParam().shown);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindCases,
    ::testing::Values(
        // UTF-8 texts, found whatever the case of the letter typed
        CaseCase{"\303\274ber", "Die \303\234bersicht\n", "Die \303\234bersicht"},  // über, Übersicht
        CaseCase{"CAF\303\211", "Caf\303\251 au lait\n", "Caf\303\251 au lait"},
        CaseCase{"caf\303\251", "CAF\303\211\n", "CAF\303\211"},
        CaseCase{"e", "\303\251t\303\251\n", ""},  // e is not e acute
        // letters code page 437 lacks, typed and shown as they are
        CaseCase{"BR\303\233L\303\211E", "Cr\303\250me br\303\273l\303\251e\n", "Cr\303\250me br\303\273l\303\251e"},
        CaseCase{"\305\223ufs", "Trois \305\222UFS\n", "Trois \305\222UFS"},  // œufs, ŒUFS
        CaseCase{"\342\202\254", "12 \342\202\254\n", "12 \342\202\254"},     // €
        CaseCase{"\320\237\320\240\320\230\320\222\320\225\320\242",
                 "\320\237\321\200\320\270\320\262\320\265\321\202 \320\274\320\270\321\200\n",
                 "\320\237\321\200\320\270\320\262\320\265\321\202 \320\274\320\270\321\200"},  // ПРИВЕТ, Привет мир
        CaseCase{"\317\203", "\316\243\316\277\317\206\316\257\316\261\n",
                 "\316\243\316\277\317\206\316\257\316\261"},  // σ, Σοφία
        // not valid UTF-8: a text written on a PC, read as code page 437
        CaseCase{"CAF\303\211", "caf\202 \377\n", "caf\303\251 \302\240"},
        CaseCase{"\303\234BER", "\201ber alles\n", "\303\274ber alles"},
        // typed where the terminal is not UTF-8: read as code page 437 too
        CaseCase{"\232BER", "\303\274ber\n", "\303\274ber"}));

// --- What cannot be searched ------------------------------------------------

TEST_F(FindInTexts, ADamagedMemberIsSkippedAndCountedAfterTheResults) {
  for (int n : {1, 2, 3}) put_record(n, 'Y', "Entry");
  write_zip(archive(), {{"1", "jam one\n"}, {"2", "jam DAMAGED here\n"}, {"3", "jam three\n"}}, Compression::kStore);
  damage_file_at(archive(), "DAMAGED");
  find_with({"jam", "", ""});
  EXPECT_EQ(hits_shown(), (std::vector<int>{1, 3}));
  EXPECT_EQ(screen.row_trimmed(21), "   1 text not searched, damaged or over 64 MiB: 2 ENTER?");
}

TEST_F(FindInTexts, ManySkippedTextsAreCountedOnOneLine) {
  std::vector<MemberToWrite> members;
  for (int n = 101; n <= 130; ++n) {
    put_record(n, 'Y', "Entry");
    members.push_back({std::to_string(n), "jam <" + std::to_string(n) + ">\n"});
  }
  write_zip(archive(), members, Compression::kStore);
  for (int n = 101; n <= 130; ++n) damage_file_at(archive(), "<" + std::to_string(n) + ">");
  find_with({"jam", "", ""});
  const std::string message = "   30 texts not searched, damaged or over 64 MiB: 101 102 103 104 ...";
  ASSERT_LE(message.size(), kLongestMessage);
  EXPECT_EQ(screen.row_trimmed(21), message + " ENTER?");
}

TEST_F(FindInTexts, ATextOver64MiBIsSkippedTheSameWay) {
  put_record(1, 'Y', "Small");
  put_record(2, 'Y', "Huge");
  write_zip(archive(), {{"1", "jam\n"}, {"2", "jam\n" + std::string(64 << 20, 'x')}});
  find_with({"jam", "", ""});
  EXPECT_EQ(hits_shown(), std::vector<int>{1});
  EXPECT_EQ(screen.row_trimmed(21), "   1 text not searched, damaged or over 64 MiB: 2 ENTER?");
}

struct NotZipCase {
  std::string file_name;
  std::string bytes;
  std::string message;
};

void PrintTo(const NotZipCase& c, std::ostream* out) { *out << c.file_name; }

class NotAZipArchive : public FindInTexts, public ::testing::WithParamInterface<NotZipCase> {};

TEST_P(NotAZipArchive, IsNamedOnTheMessageLineAndNothingRuns) {
  put_texts_with_the_word(1);
  std::filesystem::remove(archive());
  write_file(dir.path() / "data" / GetParam().file_name, GetParam().bytes);
  find_with({""});  // the message's ENTER, and no question
  EXPECT_EQ(screen.row_trimmed(21), GetParam().message + " ENTER?");
  EXPECT_EQ(screen.row_trimmed(22), "");
  EXPECT_TRUE(shell.commands.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NotAZipArchive,
                         ::testing::Values(NotZipCase{"KARDATA.7z", "7z\xBC\xAF\x27\x1C not zip at all",
                                                      "   Cannot search data/KARDATA.7z: it is not a zip archive."},
                                           NotZipCase{"kardata.ZIP", "plain words, no archive",
                                                      "   Cannot search data/kardata.ZIP: it is not a zip archive."},
                                           NotZipCase{"KARDATA", "ARJ\x60\xEA",
                                                      "   Cannot search data/KARDATA: it is not a zip archive."}));

// --- The line shown -------------------------------------------------------

const std::string kWideLetter = "\xE4\xB8\x80";  // the ideograph for one, two columns wide

std::string repeated(const std::string& text, int count) {
  std::string all;
  for (int k = 0; k < count; ++k) all += text;
  return all;
}

struct LineCase {
  std::string line;
  size_t column;
  size_t word_length;
  std::string shown;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << quoted_text(c.line) << " at " << c.column; }

class ShownLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ShownLine, FitsItsColumnsWithTheWordInSight) {
  const LineCase& c = GetParam();
  EXPECT_EQ(shown_line(LineHit{1, c.line, c.column}, c.word_length, 24), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownLine,
    ::testing::Values(
        LineCase{"short jam", 6, 3, "short jam"}, LineCase{"  \t jam\tand bread", 4, 3, "jam and bread"},
        LineCase{"jam and bread and butter and tea", 0, 3, "jam and bread and but..."},
        LineCase{"a very long line that ends with jam", 32, 3, "...ith jam"},
        LineCase{"a very long line that has the jam in the middle of it", 30, 3, "...the jam in the mid..."},
        // UTF-8 in and out, a column for each letter
        LineCase{"caf\xC3\xA9 jam", 5, 3, "caf\xC3\xA9 jam"},
        LineCase{"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80 jam and more words", 11, 3,
                 "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80 jam and mo..."},
        // a wide letter takes two columns: twelve fill 24, and
        // one that would cross the last column is left out
        LineCase{"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E jam", 4, 3, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E jam"},
        LineCase{"jam " + repeated(kWideLetter, 11), 0, 3, "jam " + repeated(kWideLetter, 8) + "..."},
        // controls that would act on the terminal are shown as "?"
        LineCase{"jam \xC2\x9B"
                 "2J \xE2\x80\xAE"
                 "dlrow",
                 0, 3, "jam ?2J ?dlrow"},
        LineCase{"jam e\xCC\x81t\xC3\xA9", 0, 3, "jam e?t\xC3\xA9"}));

}  // namespace
}  // namespace karvent
