// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace karvent::cmd {

// One word of a command line: its text with the grouping quotes taken out,
// and where it ends in the line, so that a command can take "the rest of the
// line" exactly as it was typed.
struct Word {
  std::string text;
  std::size_t end = 0;
};

bool is_blank(char c);

// Splits at runs of blanks; a double-quoted stretch belongs to the word it
// touches and may hold blanks, and inside it "" stands for one quote, so
// that any file name can be written as one word. There is no escape
// character, as in DOS: a backslash is an ordinary character. An unclosed
// quote runs to the line end.
std::vector<Word> split_words(std::string_view line);

// The text after `offset` with its leading blanks removed.
std::string_view rest_from(std::string_view line, std::size_t offset);

// The line without leading and trailing blanks.
std::string_view trim_blanks(std::string_view line);

}  // namespace karvent::cmd
