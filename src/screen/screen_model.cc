#include "screen/screen_model.h"

#include <stdexcept>

namespace karvent {

ScreenModel::ScreenModel() { clear(); clears_ = 0; }

void ScreenModel::clear() {
  for (auto& row : cells_) row.fill(Cell{' ', foreground_, background_});
  row_ = 1;
  column_ = 1;
  pending_wrap_ = false;
  ++clears_;
}

void ScreenModel::locate(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns)
    throw std::out_of_range("locate outside the screen");
  row_ = row;
  column_ = column;
  pending_wrap_ = false;
}

void ScreenModel::set_colour(int foreground, int background) {
  foreground_ = foreground;
  background_ = background;
  ++colour_changes_;
}

void ScreenModel::reset_colours() {
  foreground_ = 7;
  background_ = 0;
}

void ScreenModel::scroll_up() {
  for (int row = 1; row < kScrollingRows; ++row) cells_[row - 1] = cells_[row];
  cells_[kScrollingRows - 1].fill(Cell{' ', foreground_, background_});
}

void ScreenModel::end_line() {
  pending_wrap_ = false;
  column_ = 1;
  if (row_ == kScrollingRows) {
    scroll_up();
  } else if (row_ < kScreenRows) {
    ++row_;
  }
}

void ScreenModel::put(char character) {
  if (pending_wrap_) end_line();
  cells_[row_ - 1][column_ - 1] = Cell{character, foreground_, background_};
  if (column_ == kScreenColumns) {
    pending_wrap_ = true;
  } else {
    ++column_;
  }
}

void ScreenModel::print(std::string_view text) {
  for (const char c : text) put(c);
}

std::string ScreenModel::read_line() {
  if (replies_.empty()) throw EndOfInput{};
  std::string reply = std::move(replies_.front());
  replies_.pop_front();
  print(reply);
  end_line();
  return reply;
}

const ScreenModel::Cell& ScreenModel::cell(int row, int column) const {
  return cells_.at(row - 1).at(column - 1);
}

std::string ScreenModel::row_text(int row) const { return text_at(row, 1, kScreenColumns); }

std::string ScreenModel::text_at(int row, int column, int length) const {
  std::string text;
  for (int c = column; c < column + length && c <= kScreenColumns; ++c) text += cell(row, c).character;
  return text;
}

std::string ScreenModel::row_trimmed(int row) const {
  std::string text = row_text(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace karvent
