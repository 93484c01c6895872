// SPDX-License-Identifier: MIT
// What the entry commands ask the data archive before they work on a
// member: whether it holds the member twice, and, after a failed extract,
// whether it holds the member at all.
#pragma once

#include <initializer_list>
#include <string>

#include "entries/parked_texts.h"

namespace karvent {

struct Program;

// E, C, M, I and K on an entry whose name the archive holds twice: a store
// would replace the first, while the extract gives the last. True, after
// naming it on the message line; the command then ends.
bool refused_for_duplicated_member(Program& program, std::initializer_list<int> numbers);

// After a failed extract of n: whether that is a text that could not be
// had (the archive holds member n, or cannot tell), not an entry that has
// none yet.
bool failed_extract_may_hide_a_text(const Program& program, int n);

// The stored text of n as it is now, for the record of a text parked in
// its stead: the sum the archive's directory gives, none, or not known.
StartingPoint stored_text_now(const Program& program, int n);

// An extract that ended with status 1 (a warning) and made a plain working
// copy worked; the message line says so once per run and entry, where the
// command shows what it extracted. True where the extract counts as done.
bool extract_worked(Program& program, int status, int n, bool say_warning);

}  // namespace karvent
