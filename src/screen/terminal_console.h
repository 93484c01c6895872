// The console on a real terminal, through ANSI/VT escape sequences.
//
// Sequences sent:
//   ESC [ 2 J  ESC [ H      clear the screen, cursor home
//   ESC [ row ; col H       locate
//   ESC [ fg ; bg m         colours (30-37, 90-97 on 40-47, 100-107)
//   ESC [ 0 m               the terminal's own colours (shutdown)
//   ESC 7  ESC [ 1 ; 24 r  ESC 8    scroll region rows 1 to 24, cursor kept
//   ESC 7  ESC [ r  ESC 8           whole-screen scrolling again, cursor kept
//   CR LF                   end of a line
//
// Output is collected and sent with one write before each read, before each
// shell command and at exit. Lines are read in the terminal's own line mode,
// so the terminal echoes and edits them; when standard input is not a
// terminal the program echoes the line itself and touches no terminal mode.
#pragma once

#include <termios.h>

#include <string>

#include "screen/console.h"

namespace karvent {

// Why the terminal cannot be used, or empty when it can: standard output is
// a terminal smaller than 80 x 24.
std::string terminal_size_problem();

class TerminalConsole : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void clear() override;
  void locate(int row, int column) override;
  void set_colour(int foreground, int background) override;
  void reset_colours() override;
  void print(std::string_view text) override;
  void end_line() override;
  std::string read_line() override;
  void flush() override;
  void after_child() override;

  // Puts the terminal back as it was found: line mode, echo, whole-screen
  // scrolling, default colours. Safe to call more than once.
  void restore();

 private:
  std::string output_;         // collected output, sent by flush()
  std::string pending_input_;  // bytes read past the end of the last line
  bool input_is_terminal_ = false;
  bool output_is_terminal_ = false;
  bool utf8_terminal_ = true;  // the locale's character set is UTF-8
  bool saved_modes_ = false;   // saved_termios_ holds the modes found at start
  bool restored_ = false;
  termios saved_termios_{};
};

}  // namespace karvent
