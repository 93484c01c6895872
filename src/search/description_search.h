// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace karvent {

struct Program;

// One line of the results: 7 blanks, the number right-aligned in 4, 12
// blanks and the description as stored.
std::string hit_line_text(int number, std::string_view description);

// S: lists the entries whose descriptions hold a text, 14 hits a screen; the
// letters a to z match in either case, every other letter only as typed.
void search_descriptions(Program& program);

}  // namespace karvent
