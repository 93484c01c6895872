// SPDX-License-Identifier: MIT
// What an 80 x 25 PC text screen holds: a character and its colours in every
// cell, the cursor, and the colours the next character gets. Both the screen
// model of the tests and the terminal console (which repaints from it after
// Ctrl+Z or a resize) keep their screen in one of these, so the two agree on
// how writing, wrapping and scrolling move the cursor.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/console.h"

namespace karvent {

// What a cell holds: a code page 437 byte, 0 to 255 (what nearly every
// screen holds, all of it but F's lines and what is typed); a letter the
// code page lacks, as kBeyondCodePage plus its code point; and, in the
// column after a wide letter, kSecondHalf.
constexpr char32_t kBeyondCodePage = 0x100;
constexpr char32_t kSecondHalf = kBeyondCodePage + 0x110000;

constexpr bool in_code_page(char32_t character) { return character < kBeyondCodePage; }

// The cell character of a Unicode letter: its code page 437 byte, where
// the code page holds it.
char32_t cell_character_of(char32_t code_point);

// What a terminal is sent for a cell's character (see cp437_to_screen): a
// letter beyond the code page in UTF-8, the second half of a wide letter
// as nothing; where the terminal is not UTF-8, "?" for each.
void append_shown_character(std::string& out, char32_t character, bool utf8_terminal);

class ScreenGrid {
 public:
  // Always made whole, as Cell{character, foreground, background}: with no
  // defaults of its own a screen of them is made without a pass over its
  // cells before the clear that fills them.
  // Colours are held in 16 bits, so that a cell is 8 bytes: rows are
  // cleared, copied and compared for every screen drawn.
  using Colour = std::int16_t;
  struct Cell {
    char32_t character;
    Colour foreground;
    Colour background;
    bool operator==(const Cell&) const = default;
  };

  // own_foreground is the colour number that stands for the screen's own
  // foreground: a terminal blanks cells in the background of the moment and
  // its own foreground, whatever foreground is set.
  ScreenGrid(int own_foreground, int background)
      : own_foreground_(static_cast<Colour>(own_foreground)),
        foreground_(own_foreground_),
        background_(static_cast<Colour>(background)) {
    clear();
  }

  // Blanks every cell; the cursor goes home.
  void clear();
  // What a blanked cell holds now: after a clear, or on a row that scrolled in.
  Cell blank() const { return Cell{' ', own_foreground_, background_}; }
  // Rows and columns count from 1; throws std::out_of_range outside the screen.
  void locate(int row, int column);
  void set_colour(int foreground, int background) {
    foreground_ = static_cast<Colour>(foreground);
    background_ = static_cast<Colour>(background);
  }
  // Writes code page 437 at the cursor; past column 80 the text goes on on
  // the next row.
  void put(char character) { put_cell(static_cast<unsigned char>(character)); }
  void put(std::string_view text);
  // A letter of `columns` columns, 1 or 2: a wide one goes into the cell
  // at the cursor and the next, or, where it would cross column 80, shows
  // as "?". Gives back the character put.
  char32_t put_letter(char32_t character, int columns);
  // Column 1 of the next row; on row 24 the rows 1 to 24 scroll up.
  void end_line();

  using Row = std::array<Cell, kScreenColumns>;

  const Cell& cell(int row, int column) const { return cells_.at(row - 1).at(column - 1); }
  const Row& row(int row) const { return cells_.at(row - 1); }
  // Row `row` of `other`'s cells, copied in.
  void copy_row(const ScreenGrid& other, int row);
  // Cells put in as they are, the cursor left where it stands: one, or
  // those of `row` from `first` up to `end` as `other` has them.
  void set_cell(int row, int column, const Cell& cell) { cells_.at(row - 1).at(column - 1) = cell; }
  void copy_cells(const ScreenGrid& other, int row, int first, int end);
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  // Column 80 has been written and the cursor waits there: the next
  // character goes to the next row, but a line end adds no empty row.
  bool wrap_pending() const { return pending_wrap_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

 private:
  void put_cell(char32_t character);
  void scroll_up();
  // Cells of the cursor's row from `first` up to `end` are to be written
  // over: a wide letter of which only one half would be left is blanked,
  // as a terminal blanks it.
  void break_wide_letters(int first, int end);

  std::array<Row, kScreenRows> cells_;  // filled by the constructor's clear
  int row_ = 1;
  int column_ = 1;
  bool pending_wrap_ = false;
  Colour own_foreground_;
  Colour foreground_;
  Colour background_;
  bool holds_wide_letters_ = false;  // since the last clear
};

}  // namespace karvent
