// SPDX-License-Identifier: MIT
// D, U and N: they change the first shown number; the command loop's
// redraw then shows the page.
#pragma once

namespace karvent {

struct Program;

void page_down(Program& program);
void page_up(Program& program);
void choose_first_shown_number(Program& program);

}  // namespace karvent
