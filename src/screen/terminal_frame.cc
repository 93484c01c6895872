// SPDX-License-Identifier: MIT
#include "screen/terminal_frame.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/cp437.h"

namespace karvent {
namespace {

// PC palette order (blue before red) to ANSI order (red before blue).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int foreground_code(int pc) {
  if (pc == kTerminalOwnColour) return 39;
  return (pc < 8 ? 30 : 90) + kAnsiOfPc[pc & 7];
}
int background_code(int pc) {
  if (pc == kTerminalOwnColour) return 49;
  return (pc < 8 ? 40 : 100) + kAnsiOfPc[pc & 7];
}

int digits(int n) { return n >= 10 ? 2 : 1; }  // rows and columns: at most 80

int position_length(int row, int column) {
  if (row == 1 && column == 1) return 3;
  return 3 + digits(row) + (column == 1 ? 0 : 1 + digits(column));
}

int forward_length(int columns) { return columns == 0 ? 0 : columns == 1 ? 3 : 3 + digits(columns); }

std::string cursor_position(int row, int column) {
  if (row == 1 && column == 1) return "\x1b[H";
  std::string sequence = "\x1b[" + std::to_string(row);
  if (column != 1) sequence += ';' + std::to_string(column);
  return sequence + 'H';
}

std::string cursor_forward(int columns) {
  if (columns == 0) return "";
  return columns == 1 ? "\x1b[C" : "\x1b[" + std::to_string(columns) + 'C';
}

// What the terminal is sent for each code page 437 character, worked out
// once for each character a frame meets.
class Glyphs {
 public:
  explicit Glyphs(bool utf8) : utf8_(utf8) {}
  const std::string& of(char character) {
    const auto byte = static_cast<unsigned char>(character);
    if (!known_[byte]) {
      glyphs_[byte] = cp437_to_screen(std::string_view(&character, 1), utf8_);
      known_[byte] = true;
    }
    return glyphs_[byte];
  }

 private:
  bool utf8_;
  std::array<std::string, 256> glyphs_;
  std::array<bool, 256> known_{};
};

Glyphs& glyphs_for(bool utf8) {
  if (utf8) {
    static Glyphs utf8_glyphs(true);
    return utf8_glyphs;
  }
  static Glyphs other_glyphs(false);
  return other_glyphs;
}

// Rewriting more cells than this is never shorter than ESC [ n C.
constexpr int kLongestRewrite = 3;

// A zero byte shows as a blank too (see cp437_to_screen).
bool is_blank(char character) { return character == ' ' || character == '\0'; }

// A blank shows only its background: its foreground cannot be seen.
bool looks_alike(const ScreenGrid::Cell& a, const ScreenGrid::Cell& b) {
  if (is_blank(a.character) && is_blank(b.character)) return a.background == b.background;
  return a == b;
}

// Builds a frame: the cursor and the colours as the bytes so far leave them.
class FrameWriter {
 public:
  FrameWriter(const TerminalState& from, const ScreenGrid& to, bool utf8)
      : to_(to), glyphs_(glyphs_for(utf8)), cursor_(from.cursor), colours_(from.colours) {}

  // The cell the cursor is to rest on is kept exact, a blank's foreground
  // too: some terminals draw the cursor in the foreground of its cell.
  static bool under_cursor(const ScreenGrid& to, int row, int column) {
    return !to.wrap_pending() && to.cursor_row() == row && to.cursor_column() == column;
  }

  void draw(const ScreenGrid::Cell& cell, int row, int column) {
    move_to(row, column, true);
    colour(TerminalColours{cell.foreground, cell.background});
    bytes_ += glyphs_.of(cell.character);
    if (column == kScreenColumns) {
      cursor_ = TerminalCursor{row, column, true, true};
    } else {
      cursor_ = TerminalCursor{row, column + 1, false, true};
    }
  }

  // The cursor where `to` has it, waiting to wrap where it waits there.
  void place_cursor(const ScreenGrid& to) {
    const int row = to.cursor_row();
    if (!to.wrap_pending()) {
      move_to(row, to.cursor_column(), false);
      return;
    }
    const TerminalCursor waiting{row, kScreenColumns, true, true};
    if (cursor_.row == waiting.row && cursor_.column == waiting.column && cursor_.wrap_pending && cursor_.known) return;
    // Writing column 80 again leaves the terminal waiting to wrap, as it was.
    draw(to.cell(row, kScreenColumns), row, kScreenColumns);
  }

  void colour(const TerminalColours& wanted) {
    bytes_ += colour_change(colours_, wanted);
    colours_ = wanted;
  }

  std::string take() { return std::move(bytes_); }

 private:
  // The shortest way to the cell; `to_write`: a character follows, so a
  // pending wrap may carry the cursor on to the next row by itself.
  void move_to(int row, int column, bool to_write) {
    if (cursor_.known && !cursor_.wrap_pending && cursor_.row == row && cursor_.column == column) return;
    // A line end on row 24 would scroll.
    const bool next_row = cursor_.known && row == cursor_.row + 1 && cursor_.row < kScrollingRows;
    // Lengths first, so that only the shortest way is ever built: a frame
    // weighs a move for every stretch of changed cells.
    Way shortest{Way::kPosition, "", 1, position_length(row, column)};
    const auto consider_along = [&](std::string_view start, int first_column) {
      const int columns = column - first_column;
      shortest = std::min(
          shortest, Way{Way::kForward, start, first_column, static_cast<int>(start.size()) + forward_length(columns)});
      const int rewrite = rewritten_length(row, first_column, column);
      if (rewrite >= 0)
        shortest =
            std::min(shortest, Way{Way::kRewrite, start, first_column, static_cast<int>(start.size()) + rewrite});
    };
    if (to_write && next_row && cursor_.wrap_pending) {
      // The next character wraps to column 1 by itself; from there only
      // characters carry the cursor on (ESC [ C would move along this row).
      const int rewrite = rewritten_length(row, 1, column);
      if (rewrite >= 0) shortest = std::min(shortest, Way{Way::kRewrite, "", 1, rewrite});
    }
    if (cursor_.known && cursor_.row == row) {
      if (!cursor_.wrap_pending && column > cursor_.column) consider_along("", cursor_.column);
      consider_along("\r", 1);
    }
    if (next_row) consider_along("\r\n", 1);
    if (shortest.kind == Way::kPosition) {
      bytes_ += cursor_position(row, column);
    } else {
      bytes_ += shortest.start;
      if (shortest.kind == Way::kForward) bytes_ += cursor_forward(column - shortest.first_column);
      for (int k = shortest.first_column; shortest.kind == Way::kRewrite && k < column; ++k)
        bytes_ += glyphs_.of(to_.cell(row, k).character);
    }
    // From a pending wrap with nothing sent, the next character wraps to column 1.
    cursor_ = TerminalCursor{row, column, false, true};
  }

  // One way to a cell: its kind, what starts it (nothing, CR or CR LF),
  // the column it goes on from, and its length.
  struct Way {
    enum Kind { kPosition, kForward, kRewrite } kind;
    std::string_view start;
    int first_column;
    int length;
    bool operator<(const Way& other) const { return length < other.length; }
  };

  // The length of the cells of `row` from `first` up to `end` written again
  // in the colours in force, or -1 where a cell would not look as wanted.
  int rewritten_length(int row, int first, int end) const {
    if (end - first > kLongestRewrite) return -1;
    int length = 0;
    for (int column = first; column < end; ++column) {
      const ScreenGrid::Cell& cell = to_.cell(row, column);
      const ScreenGrid::Cell written{cell.character, colours_.foreground, colours_.background};
      if (!(written == cell) && (!looks_alike(written, cell) || under_cursor(to_, row, column))) return -1;
      length += static_cast<int>(glyphs_.of(cell.character).size());
    }
    return length;
  }

  const ScreenGrid& to_;
  Glyphs& glyphs_;
  std::string bytes_;
  TerminalCursor cursor_;
  TerminalColours colours_;
};

}  // namespace

std::string colour_change(const TerminalColours& from, const TerminalColours& to) {
  if (from == to) return "";
  if (to.foreground == kTerminalOwnColour && to.background == kTerminalOwnColour) return "\x1b[0m";
  if (from.foreground == kUnknownColour || from.background == kUnknownColour) {
    // What a child program left set may hold reverse, bold, underline or
    // blink as well, which only SGR 0 puts back.
    std::string sequence = "\x1b[0";
    if (to.foreground != kTerminalOwnColour) sequence += ';' + std::to_string(foreground_code(to.foreground));
    if (to.background != kTerminalOwnColour) sequence += ';' + std::to_string(background_code(to.background));
    return sequence + 'm';
  }
  if (from.background == to.background) return "\x1b[" + std::to_string(foreground_code(to.foreground)) + 'm';
  if (from.foreground == to.foreground) return "\x1b[" + std::to_string(background_code(to.background)) + 'm';
  return "\x1b[" + std::to_string(foreground_code(to.foreground)) + ';' +
         std::to_string(background_code(to.background)) + 'm';
}

std::optional<std::string> compose_frame(const TerminalState& from, const ScreenGrid& to,
                                         const TerminalColours& colours_after, bool utf8) {
  for (int column = 1; column <= kScreenColumns; ++column)
    if (!(from.cells.cell(kScreenRows, column) == to.cell(kScreenRows, column))) return std::nullopt;
  FrameWriter frame(from, to, utf8);
  for (int row = 1; row <= kScrollingRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenGrid::Cell& wanted = to.cell(row, column);
      const ScreenGrid::Cell& shown = from.cells.cell(row, column);
      if (shown == wanted || (looks_alike(shown, wanted) && !FrameWriter::under_cursor(to, row, column))) continue;
      frame.draw(wanted, row, column);
    }
  }
  frame.place_cursor(to);
  frame.colour(colours_after);
  return frame.take();
}

}  // namespace karvent
