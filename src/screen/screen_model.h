// An 80 x 25 screen in memory, for tests: every cell holds a character and
// its colours, typed replies come from a script and are echoed into the
// cells as a person's typing would be.
#pragma once

#include <array>
#include <deque>
#include <string>

#include "screen/console.h"

namespace karvent {

class ScreenModel : public Console {
 public:
  struct Cell {
    char character = ' ';
    int foreground = 7;
    int background = 0;
  };

  ScreenModel();

  // Replies that read_line gives back, in order; once they run out read_line
  // throws EndOfInput, as a closed input does.
  void type(std::string reply) { replies_.push_back(std::move(reply)); }
  size_t replies_left() const { return replies_.size(); }

  // The 80 characters of a row, trailing blanks included.
  std::string row_text(int row) const;
  // length characters from row, column.
  std::string text_at(int row, int column, int length) const;
  // The row without its trailing blanks.
  std::string row_trimmed(int row) const;
  const Cell& cell(int row, int column) const;
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  int colour_changes() const { return colour_changes_; }
  int clears() const { return clears_; }

  void clear() override;
  void locate(int row, int column) override;
  void set_colour(int foreground, int background) override;
  void reset_colours() override;
  void print(std::string_view text) override;
  void end_line() override;
  std::string read_line() override;

 private:
  void put(char character);
  void scroll_up();

  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  // After column 80 is written the cursor waits there; the next character
  // goes to the next row, but a line end does not add an empty row.
  bool pending_wrap_ = false;
  int foreground_ = 7;
  int background_ = 0;
  int colour_changes_ = 0;
  int clears_ = 0;
  std::deque<std::string> replies_;
};

}  // namespace karvent
