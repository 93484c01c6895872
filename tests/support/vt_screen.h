// A small VT terminal for tests: it reads what the terminal console sends
// and keeps the 80 x 25 cells a terminal would show, so a test can assert
// rows, colours and the cursor of the real byte stream. It knows only the
// sequences the console may send; anything else is recorded as unknown.
//
// Like xterm it has a normal and an alternate screen (ESC [ ? 1049 h and l):
// entering the alternate one keeps the cursor and blanks that screen;
// leaving it shows the normal screen as it was and puts the cursor and the
// colours back as they were on entering. Either is ignored where it would
// change nothing.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace karvent {

class VtScreen {
 public:
  static constexpr int kOwn = -1;  // the terminal's own colour (SGR 0, 39, 49)

  struct Cell {
    std::string glyph = " ";  // one UTF-8 character
    int foreground = kOwn;    // ANSI numbers: 30-37, 90-97
    int background = kOwn;    // 40-47, 100-107
    bool operator==(const Cell&) const = default;
  };

  VtScreen();

  void feed(std::string_view bytes);

  // Fills every cell, as the shell's own output might have left the screen.
  void scribble(const Cell& cell);

  std::string row_text(int row) const;  // UTF-8, trailing blanks kept
  const Cell& cell(int row, int column) const { return cells_.at(row - 1).at(column - 1); }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool wrap_pending() const { return pending_wrap_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  int scroll_top() const { return top_; }
  int scroll_bottom() const { return bottom_; }
  bool on_alternate_screen() const { return alternate_; }
  const std::vector<std::string>& unknown_sequences() const { return unknown_; }

 private:
  void control_sequence(std::string_view parameters, char final);
  void private_mode(std::string_view parameters, char final);
  void select_graphic_rendition(std::string_view parameters);
  void put(std::string glyph);
  void line_feed();

  using Cells = std::array<std::array<Cell, 80>, 25>;
  Cells cells_{};
  Cells other_screen_{};  // the normal screen while the alternate one is shown
  bool alternate_ = false;
  int normal_row_ = 1;  // the cursor and colours when the alternate screen was entered
  int normal_column_ = 1;
  int normal_foreground_ = kOwn;
  int normal_background_ = kOwn;
  int row_ = 1;
  int column_ = 1;
  bool pending_wrap_ = false;
  int saved_row_ = 1;
  int saved_column_ = 1;
  int top_ = 1;
  int bottom_ = 25;
  int foreground_ = kOwn;
  int background_ = kOwn;
  std::vector<std::string> unknown_;
};

}  // namespace karvent
