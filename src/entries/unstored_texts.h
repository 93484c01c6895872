// SPDX-License-Identifier: MIT
// The entry commands' side of parked texts (parked_texts.h): what lies in
// the way of a working copy, which commands a parked text stops, and the
// message line's words for them.
//
// The file operations here are the catalogue's own, never command texts.
#pragma once

#include <initializer_list>
#include <string>

namespace karvent {

struct Program;

// Before a command makes the working copies of these entries: a plain file
// of that name already in the working directory (a stray, an export, a
// leftover) is never taken for a text. It is parked as found in the way,
// for no entry, and the message line says where; the command then goes on.
// False, after saying so, where one is anything but a plain file (a link
// would be written through): the command then ends with nothing run.
bool clear_the_way(Program& program, std::initializer_list<int> numbers);

// For C, M, I and K, after their own checks: true, after naming the parked
// text and the way out on the message line, where one of the entries has
// one; the command then ends. V and X go on: they change no text.
bool refused_for_unstored_text(Program& program, std::initializer_list<int> numbers);

// After the extract of n. A working copy that is not a plain file (a
// member stored as a link, say) is removed and the message line says so:
// false, and the command runs nothing on it.
bool extract_gave_a_plain_file(Program& program, int n);
// After an extract or COPY that failed to make the working copy n: whatever
// it left is removed, so that no part of a text is ever taken for the
// whole of one.
void remove_partial_working_copy(int n);

// The message line's texts, fitted with their " ENTER? " to the row.
std::string store_failed_text_parked(int n, const std::string& parked);
// A message with a path in it, the path shortened from the front to fit.
std::string with_path(std::string_view before, const std::string& path, std::string_view after);

}  // namespace karvent
