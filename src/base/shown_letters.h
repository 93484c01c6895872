// SPDX-License-Identifier: MIT
// Text in its own letters on a UTF-8 terminal (F's lines of the texts,
// what is typed), counted as the terminal counts columns, so that a row of
// them can be fitted and nothing in it reaches the terminal as a control.
#pragma once

#include <string_view>
#include <vector>

namespace karvent {

struct ShownLetter {
  char32_t code_point;
  int columns;  // 1, or 2 for a wide letter (CJK, most emoji)
};

// The characters of UTF-8 text as a terminal is to show them, in order.
// A malformed byte, a C1 control, a bidi control (which would turn the row
// around) and a character that takes no column of its own (a combining
// accent, a zero width joiner) come out as "?" in one column, so that each
// letter stands where it is counted. ASCII stays as it is, its controls
// too: the screen shows those as their code page 437 glyphs.
std::vector<ShownLetter> shown_letters(std::string_view utf8);

}  // namespace karvent
