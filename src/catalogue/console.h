// SPDX-License-Identifier: MIT
// The text screen the catalogue talks through: 80 columns, rows 1 to 24 in
// use, the 16 PC colours, and typed lines read with echo.
//
// Every command draws through this interface only, so the same command code
// runs against the real terminal and against the screen model of the tests.
// All texts are in code page 437, but for the two calls that say otherwise:
// F's lines of the texts are shown, and a few replies read, as UTF-8.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace karvent {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kScrollingRows = 24;  // ending a line on row 24 scrolls rows 1 to 24

// Thrown by read_line when no more lines can come: the input ended, or the
// user pressed Ctrl+C, or the program was asked to stop by a signal. The
// program then shuts down as Q does. It carries a message so that one that
// escapes (a test whose replies ran out too soon) says where it came from.
struct EndOfInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Console {
 public:
  virtual ~Console() = default;

  // Clears the whole screen; the cursor goes to row 1, column 1.
  virtual void clear() = 0;
  // Rows and columns count from 1.
  virtual void locate(int row, int column) = 0;
  // PC palette numbers, 0 to 15.
  virtual void set_colour(int foreground, int background) = 0;
  // The terminal's own default colours, set at shutdown.
  virtual void reset_colours() = 0;
  // Writes at the cursor; past column 80 the text goes on on the next row.
  virtual void print(std::string_view text) = 0;
  // Moves to column 1 of the next row, scrolling when on row 24.
  virtual void end_line() = 0;
  // Writes UTF-8 text at the cursor in its own letters, as a UTF-8
  // terminal shows them: a letter in a column, a wide one in two; one that
  // would cross column 80, and any character shown_letters shows as "?"
  // (a C1 or bidi control, a malformed byte), as "?". Past column 80 the
  // text goes on on the next row.
  virtual void print_utf8(std::string_view text) = 0;
  // Reads one typed line, echoed from the cursor and ended by Enter, after
  // which the cursor stands at column 1 of the next row. Throws EndOfInput.
  virtual std::string read_line() = 0;
  // The same, the line as typed, in UTF-8: for the replies that are kept as
  // typed (F's word) or judged before they become code page 437 (a
  // description, a file name, a command line).
  virtual std::string read_typed_line() = 0;

  // Sends what has been collected so far (a count that must be seen moving).
  virtual void flush() {}
  // Around a shell command: what the program drew must be out before the
  // child writes, and the child may leave the terminal changed.
  virtual void before_child() { flush(); }
  virtual void after_child() {}
  // From here on the text goes where it stays readable after the program
  // ends (the terminal's normal screen, not the one the catalogue draws
  // on): the fatal error exit's text.
  virtual void use_normal_screen() {}

  void print_line(std::string_view text) {
    print(text);
    end_line();
  }
};

}  // namespace karvent
