// SPDX-License-Identifier: MIT
// A text whose store failed is the only copy there is of it, so it must
// never wait in the working directory, where the next extract, COPY or DEL
// of any catalogue run there would write over it or delete it. It is moved
// at once into the folder UNSTORED/ of the data directory whose store
// failed ("data/UNSTORED/12", then "12.1", "12.2", ... where that name is
// taken), where no command text reaches it. Nothing about it is kept in
// memory: every question is answered from the folder, so a parked text is
// found again after Q, a kill, a restart or DIR, and only by its own
// catalogue. E takes the newest (the highest suffix) and removes it once
// its store worked; every other command on that entry is refused.
//
// The file operations here are the catalogue's own, never command texts.
// One that the catalogue cannot do without (making the folder, moving a
// text into it) fails through FatalError; paths are in code page 437.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace karvent {

struct Program;

constexpr std::string_view kUnstoredFolderName = "UNSTORED";

// The folder of the current data directory: its prefix + "UNSTORED/", so
// "UNSTORED/" in the working directory for an empty data directory line.
std::string unstored_folder(const Program& program);

// The newest parked text of entry n in the current catalogue.
std::optional<std::string> newest_unstored_text(const Program& program, int n);

// Moves the working copy n into the folder under the next free name and
// gives back that name.
std::string park_working_copy(const Program& program, int n);
// Puts the working copy n in the place of `parked`, the text E took: after
// a store that failed again, the edited text is the one kept.
void park_again(const std::string& parked, int n);
// Copies `parked` to the working copy n, which does not exist.
void copy_to_working_copy(const std::string& parked, int n);
// After its store worked.
void remove_unstored_text(const std::string& parked);

// Before a form makes the working copy of these entries: a plain file of
// that name already in the working directory (left by a kill during the
// editor, or the user's own) is parked first, and the message line says
// so. False, after saying so, where one is anything but a plain file (a
// link would be written through): the command then ends with nothing run.
bool clear_the_way(Program& program, std::initializer_list<int> numbers);

// For every command but E, after the command's own checks: true, after
// naming the parked text on the message line, where one of the entries
// has one; the command then ends.
bool refused_for_unstored_text(Program& program, std::initializer_list<int> numbers);

// After the extract of n. A working copy that is not a plain file (a
// member stored as a link, say) is removed and the message line says so:
// false, and the command runs nothing on it.
bool extract_gave_a_plain_file(Program& program, int n);
// After an extract or COPY that failed to make the working copy n: whatever
// it left is removed, so that no part of a text is ever taken for the
// whole of one (the next sequence would park it).
void remove_partial_working_copy(int n);

// The message line's texts, fitted with their " ENTER? " to the row.
std::string store_failed_text_parked(int n, const std::string& parked);
std::string editing_unstored_text(const std::string& parked);

}  // namespace karvent
