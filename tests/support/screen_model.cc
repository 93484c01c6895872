// SPDX-License-Identifier: MIT
#include "support/screen_model.h"

#include "base/shown_letters.h"
#include "support/printed_text.h"

namespace karvent {

void ScreenModel::clear() {
  grid_.clear();
  ++clears_;
}

void ScreenModel::locate(int row, int column) { grid_.locate(row, column); }

// Counts every call, even one that sets the colours already in force; reset_colours goes straight
// to the grid and is not counted.
void ScreenModel::set_colour(int foreground, int background) {
  grid_.set_colour(foreground, background);
  ++colour_changes_;
}

void ScreenModel::reset_colours() { grid_.set_colour(7, 0); }

void ScreenModel::end_line() { grid_.end_line(); }

// One byte fills one cell, which holds for code page 437 but not for UTF-8; that goes through
// print_utf8, where a letter may take more than one column.
void ScreenModel::print(std::string_view text) {
  for (const char c : text) grid_.put(c);
}

void ScreenModel::print_utf8(std::string_view text) {
  for (const ShownLetter& letter : shown_letters(text))
    grid_.put_letter(cell_character_of(letter.code_point), letter.columns);
}

std::string ScreenModel::next_reply() {
  // The message is built from the cursor and the cells, so this comes before any echo could move
  // the cursor off the prompt.
  if (replies_.empty()) throw EndOfInput(where_the_replies_ran_out());
  std::string reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

// The echo and the line end leave the cursor where a typed reply and Enter would, so the next
// prompt lands on the right row.
std::string ScreenModel::read_line() {
  std::string reply = next_reply();
  print(reply);
  end_line();
  return reply;
}

std::string ScreenModel::read_typed_line() {
  std::string reply = next_reply();
  print_utf8(reply);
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
  // For a prompt of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole
  // string is erased.
  prompt.erase(prompt.find_last_not_of(' ') + 1);
  std::string where = "the scripted replies ran out at row " + std::to_string(row);
  if (!prompt.empty()) return where + ", at the prompt " + quoted_text(prompt);
  where += ", column " + std::to_string(cursor_column());
  // From row 1 there is nothing above to search, and the blank screen message is used.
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
  // Cut off at the right edge: 10 characters asked for from column 76 give 5.
  for (int c = column; c < column + length && c <= kScreenColumns; ++c) {
    const char32_t character = cell(row, c).character;
    // One byte for each cell keeps positions in the string in step with the columns.
    text += in_code_page(character) ? static_cast<char>(character) : '?';
  }
  return text;
}

std::string ScreenModel::row_shown(int row) const {
  std::string text;
  for (int c = 1; c <= kScreenColumns; ++c) append_shown_character(text, cell(row, c).character, true);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScreenModel::row_trimmed(int row) const {
  std::string text = row_text(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace karvent
