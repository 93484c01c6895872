// SPDX-License-Identifier: MIT
#include "entries/copy_dialogue.h"
#include "entries/entry_commands.h"

namespace karvent {

// Hands C to the routine it shares with M, leaving the source unchanged.
void copy_entry(Program& program) { copy_or_move_entry(program, CopyKind::kCopy); }

}  // namespace karvent
