// SPDX-License-Identifier: MIT
// The description screen that E and DU share: the stored description, the
// question whether to change it, and the prompt for a new one.
#pragma once

#include <string>
#include <string_view>

#include "index/index_record.h"

namespace karvent {

struct Program;

// Shared with the import command's own description screen.
constexpr std::string_view kDescriptionTooLong = "   Description can not be longer than 30 Chars.";
constexpr std::string_view kNewDescriptionHeading = "             ENTER New description ";
constexpr std::string_view kDescriptionGuide = "       ..............................";  // 30 points

// Clears the screen, shows the record's description on row 6 and asks
// "Update the description? Y/N or QUIT" on row 10. Gives back the reply;
// the caller decides what it means.
std::string ask_update_description(Program& program, const IndexRecord& record);

// Asks for a new description under a guide of 30 full stops, from the row
// below the cursor on (rows 13 to 16 after the dialogue screen). A longer
// line gets the message on the message line and the prompt again. The result
// may be empty: the caller then keeps the stored description.
std::string read_new_description(Program& program);

// The line prompt of a new description, read as typed: a letter code page
// 437 lacks becomes its nearest (’ ', – -, œ oe, € EUR), else "?", before
// its length is judged; `letters_changed` says whether one did.
std::string ask_description_line(Program& program, std::string_view prompt, bool& letters_changed);

// Once a run, for a description taken with letters changed: the message
// line says that descriptions hold code page 437 letters only, waits for
// Enter, and the command goes on.
void tell_of_changed_letters(Program& program);

}  // namespace karvent
