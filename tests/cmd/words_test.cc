// SPDX-License-Identifier: MIT
#include "cmd/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karvent::cmd {
namespace {

// Fixes how a command line is cut into words and how the untouched rest of it is found again. Each
// Word carries its text with the quotes resolved and its end as a position in the original line,
// which rest_from takes. The split cases compare the texts alone.
std::vector<std::string> texts_of(const std::string& line) {
  std::vector<std::string> texts;
  for (const Word& word : split_words(line)) texts.push_back(word.text);
  return texts;
}

struct SplitCase {
  const char* line;
  std::vector<std::string> words;
};

TEST(SplitWords, BlanksSeparateAndQuotesGroup) {
  // Inside quotes a doubled quote stands for one: in four quotes in a row the first opens, the
  // middle two give one quote and the last closes.
  const SplitCase cases[] = {
      {"", {}},
      {"   ", {}},
      {"DEL  12", {"DEL", "12"}},
      {"  COPY\t 12   30  ", {"COPY", "12", "30"}},
      {"COPY \"a;touch x\" 12", {"COPY", "a;touch x", "12"}},
      {"COPY a\"b c\"d", {"COPY", "ab cd"}},
      {"TYPE \"\"", {"TYPE", ""}},
      {"TYPE \"open ended", {"TYPE", "open ended"}},
      {"COPY \"a\"\"b\" \"say \"\"hi\"\"\"", {"COPY", "a\"b", "say \"hi\""}},
      {"TYPE \"\"\"\"", {"TYPE", "\""}},
      {"TYPE a\"\"b", {"TYPE", "ab"}},  // outside quotes a pair only opens and closes
      {"COPY a;touch\\ x 12", {"COPY", "a;touch\\", "x", "12"}},
      {"ECHO $HOME `id`", {"ECHO", "$HOME", "`id`"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(texts_of(c.line), c.words) << c.line;
}

TEST(SplitWords, WordEndLeavesTheRestOfTheLineAsTyped) {
  const std::string line = "IF EXIST \"my file\"   ECHO  two  blanks ";
  const std::vector<Word> words = split_words(line);
  ASSERT_EQ(words.size(), 6u);
  // Word 2 is my file, ending after its closing quote; the three blanks that follow are dropped,
  // later ones kept.
  EXPECT_EQ(rest_from(line, words[2].end), "ECHO  two  blanks ");
  EXPECT_EQ(rest_from(line, line.size()), "");
}

TEST(TrimBlanks, RemovesBothEnds) {
  EXPECT_EQ(trim_blanks(" \t a  b \t"), "a  b");
  EXPECT_EQ(trim_blanks("   "), "");
}

}  // namespace
}  // namespace karvent::cmd
