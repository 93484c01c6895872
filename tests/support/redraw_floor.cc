// SPDX-License-Identifier: MIT
#include "support/redraw_floor.h"

#include <algorithm>
#include <string>

namespace karvent {
namespace {

long long digits(int n) { return static_cast<long long>(std::to_string(n).size()); }

// Bytes of ESC [ n C. The count is left out for a single column, so 1 costs 3, while 12 costs 3 +
// 2 = 5.
long long forward(int columns) { return columns == 0 ? 0 : columns == 1 ? 3 : 3 + digits(columns); }

// ESC [ H alone reaches the top left corner, and column 1 needs no number: row 12, column 1 costs
// 5, and row 5, column 40 costs 3 + 1 + 1 + 2 = 7.
long long position(int row, int column) {
  if (row == 1 && column == 1) return 3;
  return 3 + digits(row) + (column == 1 ? 0 : 1 + digits(column));
}

struct Place {
  int row = 0;  // 0: not known
  int column = 0;
  bool wrap_pending = false;
};

// More than a whole row of characters can cost, so std::min drops it, yet small enough to have the
// bytes of CR and LF added.
constexpr long long kCannot = 1 << 20;

// Writing the cells of `row` from `first` up to `end` again in the colours
// in force, where that leaves each looking as it does.
long long rewriting(const VtScreen& drawn, int row, int first, int end, int foreground, int background) {
  long long bytes = 0;
  for (int column = first; column < end; ++column) {
    const VtScreen::Cell& cell = drawn.cell(row, column);
    // One cell that would change its look rules out the whole stretch; an empty stretch costs 0.
    if (!looks_alike(cell, VtScreen::Cell{cell.glyph, foreground, background})) return kCannot;
    bytes += static_cast<long long>(cell.glyph.size());
  }
  return bytes;
}

struct Pen {
  int foreground;
  int background;
};

long long least_move(const VtScreen& drawn, const Place& from, const Pen& pen, int row, int column, bool to_write) {
  // A cursor waiting to wrap stands at column 80, but the next character would land on the next
  // row, so it still has to be moved.
  if (from.row == row && from.column == column && !from.wrap_pending) return 0;
  const bool next_row = from.row != 0 && row == from.row + 1 && from.row < 24;
  // Two single-byte cells already in the pen's colours cost 2 bytes to write again, against 4 for
  // ESC [ 2 C.
  const auto along = [&](int first) {
    return std::min(forward(column - first), rewriting(drawn, row, first, column, pen.foreground, pen.background));
  };
  long long least = position(row, column);
  // Autowrap carries the cursor to column 1; only characters carry it on.
  if (to_write && from.wrap_pending && next_row)
    least = std::min(least, rewriting(drawn, row, 1, column, pen.foreground, pen.background));
  if (from.row == row && !from.wrap_pending && column > from.column) least = std::min(least, along(from.column));
  // CR costs one byte and also ends a pending wrap.
  if (from.row == row) least = std::min(least, 1 + along(1));
  if (next_row) least = std::min(least, 2 + along(1));
  return least;
}

long long least_sgr(int foreground, int background, int new_foreground, int new_background) {
  if (foreground == new_foreground && background == new_background) return 0;
  const auto code = [](int colour, int own) { return colour == VtScreen::kOwn ? own : colour; };
  // Tested before the single changes, since ESC [ 39 m alone would take 5 bytes.
  if (new_foreground == VtScreen::kOwn && new_background == VtScreen::kOwn) return 4;  // ESC [ 0 m
  if (background == new_background) return 3 + digits(code(new_foreground, 39));
  if (foreground == new_foreground) return 3 + digits(code(new_background, 49));
  return 4 + digits(code(new_foreground, 39)) + digits(code(new_background, 49));
}

}  // namespace

RedrawFloor redraw_floor(const VtScreen& drawn, int cleared_background, int foreground, int background) {
  RedrawFloor floor;
  floor.clear = 4;
  // The clear blanks the screen in the background in force.
  floor.colour += least_sgr(foreground, background, foreground, cleared_background);
  background = cleared_background;
  const VtScreen::Cell cleared{" ", VtScreen::kOwn, cleared_background};
  // Row 0 matches no row of the screen, so the first move is priced as ESC [ row ; column H.
  Place at;
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const VtScreen::Cell& cell = drawn.cell(row, column);
      if (looks_alike(cell, cleared)) continue;
      // The move is priced before the SGR, so the cells it may write again are judged in the old
      // colours.
      floor.cursor += least_move(drawn, at, Pen{foreground, background}, row, column, true);
      // A blank needs only its background.
      const int wanted_foreground = cell.glyph == " " ? foreground : cell.foreground;
      floor.colour += least_sgr(foreground, background, wanted_foreground, cell.background);
      foreground = wanted_foreground;
      background = cell.background;
      floor.text += static_cast<long long>(cell.glyph.size());
      at = column == 80 ? Place{row, 80, true} : Place{row, column + 1, false};
    }
  }
  // Only a character written in column 80 leaves the cursor waiting to wrap, so unless the last
  // cell drawn was that one, it is written once more.
  if (drawn.wrap_pending()) {
    if (!(at.row == drawn.cursor_row() && at.column == 80 && at.wrap_pending)) {
      floor.cursor += least_move(drawn, at, Pen{foreground, background}, drawn.cursor_row(), 80, true);
      floor.text += static_cast<long long>(drawn.cell(drawn.cursor_row(), 80).glyph.size());
    }
  } else {
    floor.cursor +=
        least_move(drawn, at, Pen{foreground, background}, drawn.cursor_row(), drawn.cursor_column(), false);
  }
  floor.colour += least_sgr(foreground, background, drawn.foreground(), drawn.background());
  return floor;
}

}  // namespace karvent
