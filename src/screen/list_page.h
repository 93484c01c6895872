// SPDX-License-Identifier: MIT
// The main screen's pieces: the list page of 36 entries in two columns of
// 18 (rows 3 to 20, columns 2 and 44), the title line and the header line.
#pragma once

#include <string>
#include <string_view>

namespace karvent {

struct Program;

constexpr std::string_view kTitleLine = "   ***** KARVENT V2.5 ****  ";
constexpr std::string_view kHeaderLine = " *** KARVENT  V2.5  ***** ";

// One row of a column: the number right-aligned in 3, two blanks, the
// description in a field of 31. Always 36 characters for a 30-character
// description.
std::string list_row_text(int number, std::string_view description);

// Reads the page's records from the index and draws them; does not clear.
void draw_list_page(Program& program);
// The title, and right-aligned after it the current catalogue's name.
void show_title_line(Program& program);
// Clears the screen and writes the header on row 1; the cursor ends on row 3.
void show_header_line(Program& program);

}  // namespace karvent
