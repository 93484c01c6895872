// SPDX-License-Identifier: MIT
// An 80 x 25 screen in memory, for tests: every cell holds a character and
// its colours, typed replies come from a script and are echoed into the
// cells as a person's typing would be.
#pragma once

#include <deque>
#include <string>

#include "catalogue/console.h"
#include "screen/screen_grid.h"

namespace karvent {

class ScreenModel : public Console {
 public:
  using Cell = ScreenGrid::Cell;

  ScreenModel() = default;

  // Replies that read_line and read_typed_line give back, in order; once
  // they run out either throws EndOfInput, as a closed input does, naming
  // the row and the prompt it was waiting at. Each is given back as it
  // stands, so a test writes it as the prompt reads it: in code page 437,
  // as read_line gives it, or in UTF-8, as it is typed, for read_typed_line.
  // Each is echoed in that form.
  void type(std::string reply) { replies_.push_back(std::move(reply)); }
  size_t replies_left() const { return replies_.size(); }

  // The 80 characters of a row in code page 437, trailing blanks included;
  // a cell of a letter beyond it, and each half of a wide one, reads "?".
  std::string row_text(int row) const;
  // The row in UTF-8 as a terminal shows it, the letters beyond the code
  // page included, without its trailing blanks.
  std::string row_shown(int row) const;
  // length characters from row, column.
  std::string text_at(int row, int column, int length) const;
  // The row without its trailing blanks.
  std::string row_trimmed(int row) const;
  const Cell& cell(int row, int column) const { return grid_.cell(row, column); }
  int cursor_row() const { return grid_.cursor_row(); }
  int cursor_column() const { return grid_.cursor_column(); }
  int colour_changes() const { return colour_changes_; }
  int clears() const { return clears_; }

  void clear() override;
  void locate(int row, int column) override;
  void set_colour(int foreground, int background) override;
  void reset_colours() override;
  void print(std::string_view text) override;
  void print_utf8(std::string_view text) override;
  void end_line() override;
  std::string read_line() override;
  std::string read_typed_line() override;

 private:
  std::string next_reply();
  // What EndOfInput says when the replies have run out.
  std::string where_the_replies_ran_out() const;

  ScreenGrid grid_{7, 0};
  int colour_changes_ = 0;
  int clears_ = 0;
  std::deque<std::string> replies_;
};

}  // namespace karvent
