// SPDX-License-Identifier: MIT
#include "screen/screen_grid.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace karvent {

// Rows are copied whole, as memory: a clear or a copy is made for every
// screen drawn.
void ScreenGrid::clear() {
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
  for (int row = 1; row < kScrollingRows; ++row) cells_[row - 1] = cells_[row];
  cells_[kScrollingRows - 1].fill(blank());
}

void ScreenGrid::end_line() {
  pending_wrap_ = false;
  column_ = 1;
  if (row_ == kScrollingRows) {
    scroll_up();
  } else if (row_ < kScreenRows) {
    ++row_;
  }
}

// A row at a time: the same as each character put in turn.
void ScreenGrid::put(std::string_view text) {
  while (!text.empty()) {
    if (pending_wrap_) end_line();
    Row& row = cells_[row_ - 1];
    const size_t room = static_cast<size_t>(kScreenColumns + 1 - column_);
    const size_t count = std::min(room, text.size());
    const int foreground = foreground_;  // not read again for every cell written
    const int background = background_;
    Cell* cell = &row[column_ - 1];
    for (size_t k = 0; k < count; ++k) cell[k] = Cell{text[k], foreground, background};
    column_ += static_cast<int>(count);
    if (column_ > kScreenColumns) {
      column_ = kScreenColumns;
      pending_wrap_ = true;
    }
    text.remove_prefix(count);
  }
}

void ScreenGrid::put(char character) {
  if (pending_wrap_) end_line();
  cells_[row_ - 1][column_ - 1] = Cell{character, foreground_, background_};
  if (column_ == kScreenColumns) {
    pending_wrap_ = true;
  } else {
    ++column_;
  }
}

}  // namespace karvent
