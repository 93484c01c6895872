// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "search/text_search.h"

namespace karvent {

struct Program;

// Where a hit line of F shows its text's first matching line: after S's 53
// columns and two blanks, up to column 79.
constexpr size_t kFoundLineRoom = 24;

// The first matching line as it fits in `room` columns, in its own letters
// (UTF-8), each as many columns as the terminal gives it (a wide one two):
// its leading blanks dropped, a tab shown as a blank, a line too long cut
// with "..." where the word (`word_length` characters) stays in sight.
std::string shown_line(const LineHit& hit, size_t word_length, size_t room);

// F: finds a word in the texts of the active entries, whatever the case of
// its letters, and lists them on the results screen of S.
void find_in_texts(Program& program);

}  // namespace karvent
