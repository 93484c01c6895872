// SPDX-License-Identifier: MIT
#include "screen/screen_grid.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "base/cp437.h"

namespace karvent {

// Models a text screen as cells with a cursor. Writing column 80 leaves the cursor there with
// pending_wrap_ set, and the next write calls end_line before it stores anything; clear, locate
// and end_line drop that state. Once put_letter has stored a wide letter, the writing methods call
// break_wide_letters before they overwrite cells, until the next clear.
char32_t cell_character_of(char32_t code_point) {
  // Through unsigned char, since a signed char of 128 or more would widen to a value far outside
  // the code page's range.
  if (const std::optional<char> byte = cp437_of(code_point)) return static_cast<unsigned char>(*byte);
  return kBeyondCodePage + code_point;
}

void append_shown_character(std::string& out, char32_t character, bool utf8_terminal) {
  if (in_code_page(character)) {
    const char byte = static_cast<char>(character);
    out += cp437_to_screen(std::string_view(&byte, 1), utf8_terminal);
  } else if (!utf8_terminal) {
    out += '?';
  } else if (character != kSecondHalf) {
    append_utf8(out, character - kBeyondCodePage);
  }
}

// Rows are copied whole, as memory: a clear or a copy is made for every
// screen drawn.
void ScreenGrid::clear() {
  holds_wide_letters_ = false;
  cells_[0].fill(blank());
  for (size_t row = 1; row < cells_.size(); ++row) std::memcpy(&cells_[row], &cells_[0], sizeof(Row));
  row_ = 1;
  column_ = 1;
  pending_wrap_ = false;
}

void ScreenGrid::copy_row(const ScreenGrid& other, int row) {
  std::memcpy(&cells_.at(row - 1), &other.cells_.at(row - 1), sizeof(Row));
}

void ScreenGrid::copy_cells(const ScreenGrid& other, int row, int first, int end) {
  // `end` is one past the last cell, so 81 takes in column 80; `first` equal to `end` copies
  // nothing.
  if (first < 1 || end > kScreenColumns + 1 || first > end) throw std::out_of_range("cells outside the screen");
  const Row& from = other.cells_.at(row - 1);
  std::copy(from.begin() + (first - 1), from.begin() + (end - 1), cells_.at(row - 1).begin() + (first - 1));
}

void ScreenGrid::locate(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns)
    throw std::out_of_range("locate outside the screen");
  row_ = row;
  column_ = column;
  pending_wrap_ = false;
}

void ScreenGrid::scroll_up() {
  // From the top down, so that each row is read before it is overwritten. Rows below
  // kScrollingRows stay put.
  for (int row = 1; row < kScrollingRows; ++row) cells_[row - 1] = cells_[row];
  cells_[kScrollingRows - 1].fill(blank());
}

void ScreenGrid::end_line() {
  pending_wrap_ = false;
  column_ = 1;
  // On the last screen row neither branch applies: the cursor returns to column 1 of the same row
  // and nothing scrolls.
  if (row_ == kScrollingRows) {
    scroll_up();
  } else if (row_ < kScreenRows) {
    ++row_;
  }
}

void ScreenGrid::break_wide_letters(int first, int end) {
  Row& row = cells_[row_ - 1];
  // With a wide letter in columns 10 and 11, a write starting at 11 blanks column 10, and one
  // ending at column 10 (`end` is 11) blanks column 11. Only the character changes; the cell keeps
  // its colours.
  if (first > 1 && row[first - 1].character == kSecondHalf) row[first - 2].character = ' ';
  if (end <= kScreenColumns && row[end - 1].character == kSecondHalf) row[end - 1].character = ' ';
}

// A row at a time: the same as each character put in turn.
void ScreenGrid::put(std::string_view text) {
  while (!text.empty()) {
    if (pending_wrap_) end_line();
    Row& row = cells_[row_ - 1];
    // At least 1, as column_ never rests beyond 80, so every pass takes some text. From column 1,
    // 85 characters fill this row and put 5 on the next.
    const size_t room = static_cast<size_t>(kScreenColumns + 1 - column_);
    const size_t count = std::min(room, text.size());
    if (holds_wide_letters_) break_wide_letters(column_, column_ + static_cast<int>(count));
    const Colour foreground = foreground_;  // not read again for every cell written
    const Colour background = background_;
    Cell* cell = &row[column_ - 1];
    for (size_t k = 0; k < count; ++k) cell[k] = Cell{static_cast<unsigned char>(text[k]), foreground, background};
    column_ += static_cast<int>(count);
    if (column_ > kScreenColumns) {
      column_ = kScreenColumns;
      pending_wrap_ = true;
    }
    text.remove_prefix(count);
  }
}

void ScreenGrid::put_cell(char32_t character) {
  if (pending_wrap_) end_line();
  if (holds_wide_letters_) break_wide_letters(column_, column_ + 1);
  cells_[row_ - 1][column_ - 1] = Cell{character, foreground_, background_};
  if (column_ == kScreenColumns) {
    pending_wrap_ = true;
  } else {
    ++column_;
  }
}

char32_t ScreenGrid::put_letter(char32_t character, int columns) {
  if (pending_wrap_) end_line();
  if (columns != 2 || column_ == kScreenColumns) {
    // The "?" takes one cell and is also what the caller gets back, so the caller can tell what
    // was really put.
    if (columns == 2) character = '?';  // it would cross column 80, and wrap
    put_cell(character);
    return character;
  }
  holds_wide_letters_ = true;
  break_wide_letters(column_, column_ + 2);
  Cell* cell = &cells_[row_ - 1][column_ - 1];
  cell[0] = Cell{character, foreground_, background_};
  cell[1] = Cell{kSecondHalf, foreground_, background_};
  column_ += 2;
  // A wide letter put at column 79 fills the row and leaves column_ at 81; it is brought back to
  // 80 with the wrap pending, as in put.
  if (column_ > kScreenColumns) {
    column_ = kScreenColumns;
    pending_wrap_ = true;
  }
  return character;
}

}  // namespace karvent
