// SPDX-License-Identifier: MIT
// A small VT terminal for tests: it reads what the terminal console sends
// and keeps the 80 x 25 cells a terminal would show, so a test can assert
// rows, colours and the cursor of the real byte stream. It knows only the
// sequences the console may send; anything else is recorded as unknown.
//
// Its characters are UTF-8, a wide one (as the C library counts it) in two
// cells; a C1 control, or a character of no column of its own, is recorded
// as unknown, since the console must never send one.
//
// Like xterm it has a normal and an alternate screen (ESC [ ? 1049 h and l):
// entering the alternate one keeps the cursor and blanks that screen;
// leaving it shows the normal screen as it was and puts the cursor, the
// colours and the attributes back as they were on entering. Either is ignored where it would
// change nothing.
//
// The SGR attributes 1 to 9 (bold, faint, italic, underline, blink, reverse,
// hidden, crossed out) are kept with the colours, in force and in each cell
// written; 0 resets them all, 22 to 29 one by one. A clear blanks cells in
// the background in force, without attributes.
//
// It also keeps the modes a program may set and the console must put back:
// cursor keys (ESC [ ? 1), origin mode (? 6), autowrap (? 7), the cursor
// shown (? 25), mouse reporting (? 1000, 1002, 1003, 1005, 1006, 1015),
// bracketed paste (? 2004), insert mode (ESC [ 4) and the keypad (ESC = and
// ESC >), several modes in one sequence as terminals take them. Origin,
// autowrap and insert mode act as on xterm: origin mode counts rows from
// the scroll region's top and keeps the cursor in it, and setting or
// resetting it moves the cursor home; without autowrap a character at
// column 80 replaces the one there; in insert mode a character pushes the
// rest of its row right. ESC 7 and ESC 8 keep origin mode with the cursor.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace karvent {

class VtScreen {
 public:
  static constexpr int kOwn = -1;  // the terminal's own colour (SGR 0, 39, 49)

  struct Cell {
    std::string glyph = " ";  // one UTF-8 character; empty in the second column of a wide one
    int foreground = kOwn;    // ANSI numbers: 30-37, 90-97
    int background = kOwn;    // 40-47, 100-107
    int attributes = 0;       // bit n for SGR n: 1 bold to 9 crossed out (7 reverse)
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
  int attributes() const { return attributes_; }  // as Cell::attributes
  int scroll_top() const { return top_; }
  int scroll_bottom() const { return bottom_; }
  bool on_alternate_screen() const { return alternate_; }
  bool application_cursor_keys() const { return application_cursor_keys_; }
  bool origin_mode() const { return origin_; }
  bool autowrap() const { return autowrap_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool bracketed_paste() const { return bracketed_paste_; }
  bool insert_mode() const { return insert_; }
  bool application_keypad() const { return application_keypad_; }
  // The mouse modes set, in the order of their numbers.
  std::vector<int> mouse_modes() const;
  // Every mode above as a terminal starts: what a program must leave.
  bool modes_as_at_start() const;
  const std::vector<std::string>& unknown_sequences() const { return unknown_; }

 private:
  void control_sequence(std::string_view parameters, char final);
  void private_mode(std::string_view parameters, char final);
  void alternate_screen(bool enter);
  void set_mode(int number, bool on);
  void home();
  void select_graphic_rendition(std::string_view parameters);
  void put(std::string glyph, int columns);
  void line_feed();

  using Cells = std::array<std::array<Cell, 80>, 25>;
  Cells cells_{};
  Cells other_screen_{};  // the normal screen while the alternate one is shown
  bool alternate_ = false;
  int normal_row_ = 1;  // the cursor and colours when the alternate screen was entered
  int normal_column_ = 1;
  int normal_foreground_ = kOwn;
  int normal_background_ = kOwn;
  int normal_attributes_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool pending_wrap_ = false;
  int saved_row_ = 1;
  int saved_column_ = 1;
  bool saved_origin_ = false;
  bool application_cursor_keys_ = false;
  bool origin_ = false;
  bool autowrap_ = true;
  bool cursor_visible_ = true;
  bool bracketed_paste_ = false;
  bool insert_ = false;
  bool application_keypad_ = false;
  std::vector<int> mouse_modes_;  // sorted
  int top_ = 1;
  int bottom_ = 25;
  int foreground_ = kOwn;
  int background_ = kOwn;
  int attributes_ = 0;
  std::vector<std::string> unknown_;
};

// "x" 93 on 44, for a test's message.
std::string described(const VtScreen::Cell& cell);
inline void PrintTo(const VtScreen::Cell& cell, std::ostream* out) { *out << described(cell); }

// A PC palette colour (0 to 15) as VtScreen holds it: its ANSI number, or
// VtScreen::kOwn for the terminal's own (-1); and back.
int ansi_foreground(int pc);
int ansi_background(int pc);
int pc_of_ansi(int ansi);

// A cell as a person sees it: a blank without attributes shows only its
// background, whatever its foreground.
bool looks_alike(const VtScreen::Cell& a, const VtScreen::Cell& b);

// Empty where `shown` looks as `expected` does: every cell alike, the
// cursor in the same place (a pending wrap included) and the same colours
// in force for what comes next; otherwise the first difference, for a
// test's message.
std::string difference_in_look(const VtScreen& shown, const VtScreen& expected);

}  // namespace karvent
