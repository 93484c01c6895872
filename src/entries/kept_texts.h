// A text that a failed store left in its working copy (the file 12 in the
// working directory) is the only copy there is of it. Every sequence on that
// entry would overwrite the file (an extract, a COPY onto it) or delete it,
// so for the rest of the run, while the file is there: E on that entry edits
// and stores the kept file instead of extracting the member over it, and any
// other command that would touch the file is refused on the message line.
#pragma once

#include <initializer_list>

namespace karvent {

struct Program;

// After a store that failed with the working copy of entry n in place.
void keep_text(Program& program, int n);
// After a store of entry n that worked: its text is in the archive.
void forget_kept_text(Program& program, int n);
// Entry n's working copy holds a text a failed store kept (and is still there).
bool holds_kept_text(Program& program, int n);
// For every command but E: true, after saying so on the message line, when
// one of the entries holds a kept text; the command then ends.
bool refused_for_kept_text(Program& program, std::initializer_list<int> numbers);

}  // namespace karvent
