// SPDX-License-Identifier: MIT
// The floor of a redraw: the fewest bytes a terminal must be sent to show a
// screen, drawn on a cleared one. It is the text and the least cursor and
// colour sequences that draw it:
//
//   - the clear, ESC [ 2 J (4 bytes), and before it the SGR of its
//     background where another one is in force;
//   - every cell that looks other than a cleared one, in the bytes of its
//     character: text, and blanks on another background (a blank shows
//     only its background, so its foreground is not counted at all);
//   - before each stretch of such cells on a row, the shortest move to its
//     first cell from where the last one left the cursor: nothing when
//     autowrap carries it there, ESC [ n C along the row, CR LF (and
//     ESC [ n C) to the next row, ESC [ row ; column H, or the cells
//     between written again where that leaves them looking the same;
//   - before each cell whose colours are not those in force, the shortest
//     SGR: ESC [ fg m or ESC [ bg m where only one of the two changes, and
//     none for a blank on the background in force;
//   - at the end, the same least move to where the cursor is to wait and
//     the SGR of the colours it is to leave set.
//
// Cells are taken row by row, as a person reads the screen. Colours are
// ANSI numbers as VtScreen holds them. The console keeps every cell exact
// (a blank's foreground too), so it may need more than this floor.
#pragma once

#include "support/vt_screen.h"

namespace karvent {

struct RedrawFloor {
  long long text = 0;  // bytes of the characters drawn
  long long cursor = 0;
  long long colour = 0;
  long long clear = 0;
  long long total() const { return text + cursor + colour + clear; }
};

// `drawn` is the screen after the redraw; `cleared_background` the
// background the clear blanked it in; `foreground` and `background` the
// colours in force before the redraw.
RedrawFloor redraw_floor(const VtScreen& drawn, int cleared_background, int foreground, int background);

}  // namespace karvent
