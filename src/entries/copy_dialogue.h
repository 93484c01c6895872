// SPDX-License-Identifier: MIT
// C and M: the dialogue that asks for a source and a target number, and the
// work both do once the numbers are known.
#pragma once

#include <optional>

namespace karvent {

struct Program;

struct SourceAndTarget {
  int source = 0;
  int target = 0;
};

// What the two typed numbers lead to, tested in this order: a 0 ends; a
// source beyond the capacity starts the dialogue again; a target beyond it
// asks for the target again; equal numbers start again.
enum class CopyVerdict { kEnd, kStartAgain, kTargetAgain, kAccepted };
CopyVerdict judge_source_and_target(int source, int target);

// "(0 to exit) ", " File FROM: " and " To: " on row 22 until two different
// entry numbers are typed; empty when the user ends the dialogue.
std::optional<SourceAndTarget> ask_source_and_target(Program& program);

enum class CopyKind {
  kCopy,  // the source stays as it was
  kMove,  // the source is made inactive and its entry file blanked
};

// The whole of C or M: the dialogue, the two status tests, the index writes
// and the shell commands.
void copy_or_move_entry(Program& program, CopyKind kind);

}  // namespace karvent
