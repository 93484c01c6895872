// SPDX-License-Identifier: MIT
#include "screen/screen_grid.h"

#include <stdexcept>

namespace karvent {

void ScreenGrid::clear() {
  for (auto& row : cells_) row.fill(blank());
  row_ = 1;
  column_ = 1;
  pending_wrap_ = false;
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
