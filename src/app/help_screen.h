// SPDX-License-Identifier: MIT
#pragma once

namespace karvent {

struct Program;

// H: one screen listing every command; waits for Enter.
void show_help(Program& program);

}  // namespace karvent
