// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace karvent {

struct Program;

// Clears the screen and draws the list page and the title line.
void draw_main_screen(Program& program);

// Reads commands on row 23 until Q; redraws the main screen after every
// other reply.
void command_loop(Program& program);

}  // namespace karvent
