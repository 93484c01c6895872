// SPDX-License-Identifier: MIT
#include "cmd/words.h"

namespace karvent::cmd {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

namespace {

std::size_t skip_blanks(std::string_view line, std::size_t pos) {
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  return pos;
}

// Reads the word that starts at `pos` (not a blank); returns it with the
// offset just past it.
Word read_word(std::string_view line, std::size_t pos) {
  Word word;
  bool quoted = false;
  for (; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"' && quoted && pos + 1 < line.size() && line[pos + 1] == '"') {
      word.text += '"';  // a doubled quote inside quotes stands for itself
      ++pos;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (is_blank(c) && !quoted) {
      break;
    } else {
      word.text += c;
    }
  }
  word.end = pos;
  return word;
}

}  // namespace

std::vector<Word> split_words(std::string_view line) {
  std::vector<Word> words;
  for (std::size_t pos = skip_blanks(line, 0); pos < line.size(); pos = skip_blanks(line, pos)) {
    words.push_back(read_word(line, pos));
    pos = words.back().end;
  }
  return words;
}

std::string_view rest_from(std::string_view line, std::size_t offset) {
  if (offset >= line.size()) return {};
  return line.substr(skip_blanks(line, offset));
}

std::string_view trim_blanks(std::string_view line) {
  line = rest_from(line, 0);
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  return line;
}

}  // namespace karvent::cmd
