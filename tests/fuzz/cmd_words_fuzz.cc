// SPDX-License-Identifier: MIT
// karvent-cmd's word splitting on any command line: quotes group and vanish
// (but for a doubled one inside quotes, which stands for itself), a word's
// end leaves the rest of the line as typed, and the words survive being
// quoted and joined again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/words.h"
#include "fuzz_check.h"

namespace karvent::cmd {
namespace {

std::vector<std::string> texts_of(const std::vector<Word>& words, size_t first = 0) {
  std::vector<std::string> texts;
  for (size_t k = first; k < words.size(); ++k) texts.push_back(words[k].text);
  return texts;
}

bool is_piece_of(std::string_view piece, std::string_view line) {
  return piece.empty() || (piece.data() >= line.data() && piece.data() + piece.size() <= line.data() + line.size());
}

size_t quotes_in(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '"')); }

void check_word_ends(std::string_view line, const std::vector<Word>& words) {
  size_t previous_end = 0;
  for (size_t k = 0; k < words.size(); ++k) {
    const Word& word = words[k];
    // Each quote kept in a word took two of the line's, and an opening one more.
    const std::string_view typed = line.substr(previous_end, word.end - previous_end);
    FUZZ_REQUIRE(quotes_in(word.text) == 0 || 2 * quotes_in(word.text) + 1 <= quotes_in(typed));
    FUZZ_REQUIRE(word.end > previous_end || (k == 0 && word.end > 0));
    FUZZ_REQUIRE(word.end <= line.size());
    FUZZ_REQUIRE(word.end == line.size() || is_blank(line[word.end]));
    previous_end = word.end;
  }
  // IF and the like run "the rest of the line": it holds the words that follow.
  // Splitting it again for every word costs the square of the line, so a few
  // words stand for all.
  for (const size_t k : {size_t{0}, size_t{1}, words.size() / 2, words.size() - 2, words.size() - 1}) {
    if (k >= words.size()) continue;
    const std::string_view rest = rest_from(line, words[k].end);
    FUZZ_REQUIRE(is_piece_of(rest, line) && line.ends_with(rest));
    FUZZ_REQUIRE(rest.empty() || !is_blank(rest.front()));
    FUZZ_REQUIRE(texts_of(split_words(rest)) == texts_of(words, k + 1));
  }
}

void check_rejoined(const std::vector<Word>& words) {
  std::string quoted;
  for (const Word& word : words) {
    quoted += "\t\"";
    for (const char c : word.text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += '"';
  }
  FUZZ_REQUIRE(texts_of(split_words(quoted)) == texts_of(words));
}

void check_trimmed(std::string_view line, const std::vector<Word>& words) {
  const std::string_view trimmed = trim_blanks(line);
  FUZZ_REQUIRE(is_piece_of(trimmed, line));
  FUZZ_REQUIRE(trimmed.empty() || (!is_blank(trimmed.front()) && !is_blank(trimmed.back())));
  FUZZ_REQUIRE(trimmed.empty() == words.empty());
  // Blanks at the ends can only be dropped where no quote is left open.
  if (words.empty() || words.back().end < line.size() || !is_blank(line.back())) {
    FUZZ_REQUIRE(texts_of(split_words(trimmed)) == texts_of(words));
  }
}

}  // namespace
}  // namespace karvent::cmd

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::vector<karvent::cmd::Word> words = karvent::cmd::split_words(line);
  karvent::cmd::check_word_ends(line, words);
  karvent::cmd::check_rejoined(words);
  karvent::cmd::check_trimmed(line, words);
  return 0;
}
