/*
 * Passes drawing calls to the grid, counting clears and colour changes on the way; the text
 * queries read the result back through cell().
 */
#include "screen/screen_model.h"

namespace karvent {

void ScreenModel::clear() {
  grid_.clear();
  ++clears_;
}

void ScreenModel::locate(int row, int column) { grid_.locate(row, column); }

void ScreenModel::set_colour(int foreground, int background) {
  grid_.set_colour(foreground, background);
  ++colour_changes_;
}

// Goes to the grid directly, so a reset does not raise colour_changes_.
void ScreenModel::reset_colours() { grid_.set_colour(7, 0); }

void ScreenModel::end_line() { grid_.end_line(); }

void ScreenModel::print(std::string_view text) {
  for (const char c : text) grid_.put(c);
}

std::string ScreenModel::read_line() {
  if (replies_.empty()) throw EndOfInput{};
  std::string reply = std::move(replies_.front());
  replies_.pop_front();
  print(reply);
  end_line();
  return reply;
}

std::string ScreenModel::row_text(int row) const { return text_at(row, 1, kScreenColumns); }

std::string ScreenModel::text_at(int row, int column, int length) const {
  std::string text;
  // Columns count from 1 and the row's end cuts the run: column 78 with length 10 gives three
  // characters.
  for (int c = column; c < column + length && c <= kScreenColumns; ++c) text += cell(row, c).character;
  return text;
}

std::string ScreenModel::row_trimmed(int row) const {
  std::string text = row_text(row);
  // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace karvent
