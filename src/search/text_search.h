// SPDX-License-Identifier: MIT
// Finding a word in one text, whatever the case of its letters: the first
// line that holds it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace karvent {

struct LineHit {
  int line_number = 0;  // from 1
  std::string line;     // UTF-8, without its line end (LF or CR LF)
  size_t column = 0;    // characters of the line before the word
};

class TextSearcher {
 public:
  // `word`: UTF-8, not empty.
  explicit TextSearcher(std::string_view word);

  // The first line of `text` that holds the word, ignoring the case of every
  // letter. A text that is not valid UTF-8 is read as code page 437.
  std::optional<LineHit> first_hit(std::string_view text);

 private:
  std::string folded_word_;
  // Kept from one text to the next, so that a search of many texts does
  // not allocate for each.
  std::string utf8_;
  std::string folded_;
};

}  // namespace karvent
