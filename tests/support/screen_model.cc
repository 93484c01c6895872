// SPDX-License-Identifier: MIT
#include "support/screen_model.h"

#include "support/printed_text.h"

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

void ScreenModel::reset_colours() { grid_.set_colour(7, 0); }

void ScreenModel::end_line() { grid_.end_line(); }

void ScreenModel::print(std::string_view text) {
  for (const char c : text) grid_.put(c);
}

std::string ScreenModel::read_line() {
  if (replies_.empty()) throw EndOfInput(where_the_replies_ran_out());
  std::string reply = std::move(replies_.front());
  replies_.pop_front();
  print(reply);
  end_line();
  return reply;
}

std::string ScreenModel::where_the_replies_ran_out() const {
  // A test that gave too few replies ends here; the prompt the command
  // stood at says which reply was missing. A prompt of blanks alone (the
  // new description, typed under its guide) is named by the row above it
  // that holds text.
  const int row = cursor_row();
  std::string prompt = text_at(row, 1, cursor_column() - 1);
  prompt.erase(prompt.find_last_not_of(' ') + 1);
  std::string where = "the scripted replies ran out at row " + std::to_string(row);
  if (!prompt.empty()) return where + ", at the prompt " + quoted_text(prompt);
  where += ", column " + std::to_string(cursor_column());
  for (int above = row - 1; above >= 1; --above) {
    if (!row_trimmed(above).empty()) {
      return where + ", under row " + std::to_string(above) + " " + quoted_text(row_trimmed(above));
    }
  }
  return where + ", on a blank screen";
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
