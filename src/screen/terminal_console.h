// SPDX-License-Identifier: MIT
// The console on a real terminal, through ANSI/VT escape sequences.
//
// Sequences sent:
//   ESC [ 2 J  ESC [ H      clear the screen, cursor home
//   ESC [ row ; col H       locate (ESC [ row H for column 1, ESC [ H home)
//   ESC [ n C               n columns on along the row (ESC [ C for one)
//   ESC [ fg ; bg m         colours (30-37, 90-97 on 40-47, 100-107; 39 and
//                           49 the terminal's own), or only the one of the
//                           two that changes (ESC [ fg m, ESC [ bg m)
//   ESC [ 0 m               the terminal's own colours (shutdown, Ctrl+Z,
//                           and the blank screen a repaint starts from)
//   ESC [ 0 ; fg ; bg m     colours where those set are not known (after a
//                           child, a repaint or a switch of screens): the 0
//                           resets what else a child may have left on
//                           (reverse, bold, underline, blink)
//   ESC 7  ESC [ 1 ; 24 r  ESC 8    scroll region rows 1 to 24, cursor kept
//   ESC 7  ESC [ r  ESC 8           whole-screen scrolling again, cursor kept
//   ESC [ ? 1049 h          the alternate screen: at start, after `fg`, and
//                           after each child program (which may have left it;
//                           where it did not, the terminal ignores this)
//   ESC [ ? 1049 l          back to the normal screen, the shell's earlier
//                           output on it: at the end, on Ctrl+Z, and for the
//                           fatal error exit's text, which must stay readable
//   CR LF                   end of a line
//
// The modes a child program (an editor, a pager) may leave set, put back
// after each child returns and at the end, before the normal screen comes
// back (as less and vim put back what they set):
//   ESC [ ? 6 l             origin mode off (it moves the cursor home, so
//                           it is sent on the alternate screen only and
//                           followed there by a locate to where the cursor
//                           stood; not on the normal screen of the fatal
//                           error exit, whose text must stay where it is)
//   ESC [ ? 1 ; 1000 ; 1002 ; 1003 ; 1005 ; 1006 ; 1015 ; 2004 l
//                           normal cursor keys (DECCKM off), no mouse
//                           reporting (X10/normal, button, any motion,
//                           UTF-8, SGR and urxvt encodings), no bracketed
//                           paste
//   ESC [ ? 7 ; 25 h        autowrap on (DECAWM), the cursor shown (DECTCEM)
//   ESC [ 4 l               replace mode (insert mode, IRM, off)
//   ESC >                   the numeric keypad (DECKPNM)
// Each goes out with what is sent next (the next screen, or the end), not
// in a write of its own.
//
// The screen and mode sequences are sent only to a terminal, and 1049 l
// only once for each 1049 h: a second one would move the cursor to where
// the first entered the alternate screen.
//
// In the background the console writes nothing to the terminal and leaves
// its modes alone (the shell has it; a write or a mode set could stop the
// program on SIGTTOU). What it draws meanwhile is kept in its copy of the
// screen, and the continue that brings it back to the foreground takes the
// terminal again and repaints. Asked to end while stopped or in the
// background (SIGTERM or SIGHUP, then SIGCONT), it ends without a byte to
// the terminal: Ctrl+Z gave the terminal back as it was found.
//
// Output is collected and sent with one write before each read, before each
// shell command and at exit. A colour is sent only when the next character
// needs another colour than the terminal already has. Where the console
// knows every cell the terminal shows (since a clear, and not through a
// child or a switch of screens), a larger drawing goes out as a frame
// composed from its copy of the screen, row by row, when that is shorter
// (see terminal_frame.h): every cell, the cursor and the colours look the
// same (a blank shows only its background). There, too, what a clear would
// wipe in the same write is never sent.
//
// Lines are read in the terminal's own line mode, so the terminal echoes
// and edits them; when standard input is not a terminal the program echoes
// the line itself and touches no terminal mode.
//
// A window made smaller than 80 x 24 gets, at the next prompt, a line that
// names the size needed in place of the screen; the resize that gives room
// again repaints it.
//
// The console keeps its own copy of what it drew (and of what the terminal
// echoed), so that after Ctrl+Z and `fg`, or a window resize, it repaints the
// screen exactly as it stood. A half-typed line is the terminal's own: Ctrl+R
// reprints it.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <bitset>
#include <string>
#include <string_view>

#include "catalogue/console.h"
#include "screen/screen_grid.h"
#include "screen/terminal_frame.h"

namespace karvent {

// Why the terminal cannot be used, or empty when it can: standard output is
// a terminal smaller than 80 x 24.
std::string terminal_size_problem();

// Why the terminal cannot be used, or empty when it can: standard output is
// a terminal that cannot move the cursor (TERM dumb, unset or empty), where
// every escape sequence would be shown as it is. Two lines, each shorter
// than 80 columns.
std::string terminal_kind_problem();

class TerminalConsole : public Console {
 public:
  explicit TerminalConsole(int input_fd = STDIN_FILENO, int output_fd = STDOUT_FILENO);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void clear() override;
  void locate(int row, int column) override;
  void set_colour(int foreground, int background) override;
  void reset_colours() override;
  void print(std::string_view text) override;
  void print_utf8(std::string_view text) override;
  void end_line() override;
  std::string read_line() override;
  std::string read_typed_line() override;
  void flush() override;
  void after_child() override;
  void use_normal_screen() override;

  // Sends the whole screen again, as the console last left it: characters,
  // colours, cursor and the colours of the next character.
  void repaint();

  // Puts the terminal back as it was found: line mode, echo, whole-screen
  // scrolling, default colours, the modes a child may have left reset. Only
  // where the console holds the terminal and is in the foreground; safe to
  // call more than once.
  void restore();

 private:
  // A colour number for "the terminal's own colours" (kUnknownColour: not
  // known, after a child program wrote to the terminal).
  static constexpr int kOwnColour = kTerminalOwnColour;

  // Also where a child ran: its modes reset. Not when asked to end while in
  // the background: that would stop the program again.
  void take_terminal();
  void send_mode_resets();
  // The program's process group is the terminal's foreground one, or there
  // is no controlling terminal to stop it.
  bool in_foreground() const;
  // To the normal screen, where the catalogue is on the alternate one.
  void leave_alternate_screen();
  void suspend();
  void send_locate(int row, int column);
  // The cursor to where the copy has it, a pending wrap included.
  void send_cursor();
  // Sends the colours a character is to be drawn in, when the terminal has others.
  void send_colour(int foreground, int background);
  // One cell of the copy, at the cursor, as it was drawn (for a repaint).
  void send_cell(const ScreenGrid::Cell& cell);
  // Waits for typed input or a noted signal; true when input can be read.
  bool wait_for_input();
  // The window was made smaller than 80 x 24 while the catalogue runs: the
  // screen would wrap and scroll into a jumble, so a one-line notice with
  // the size needed stands in its place until a resize makes room again
  // (the copy of the screen is kept, and repainted then).
  bool window_too_small() const;
  void show_size_notice();
  TerminalCursor shown_cursor() const;
  void put_shown(std::string_view text);
  // UTF-8 text into the copy of the screen, letter by letter; sent as well
  // where `send` (what the terminal echoed is there already).
  void put_shown_letters(std::string_view utf8, bool send);
  void end_shown_line();
  // The terminal shows the copy of the screen as it is now, once output_ as
  // it is now has gone out; what follows is drawing only, until a frame is
  // no longer possible.
  void mark_frame_base(const TerminalCursor& cursor);
  void send_frame_where_shorter();

  int input_fd_;
  int output_fd_;
  std::string output_;                        // collected output, sent by flush()
  std::string pending_input_;                 // bytes read past the end of the last line
  ScreenGrid shown_{kOwnColour, kOwnColour};  // what the screen shows; its colours are the next character's
  int sent_foreground_ = kOwnColour;          // the colours the terminal is set to
  int sent_background_ = kOwnColour;
  bool input_is_terminal_ = false;
  bool output_is_terminal_ = false;
  TerminalCharset charset_;   // the locale's, taken when first needed
  bool saved_modes_ = false;  // saved_termios_ holds the modes found at start
  bool restored_ = false;
  int terminal_fd_ = -1;                  // the output's terminal, else the input's
  bool controlling_terminal_ = false;     // terminal_fd_ was the controlling terminal at start
  bool holds_terminal_ = false;           // taken, and nothing dropped since (see flush)
  bool modes_to_reset_ = false;           // a child ran since the terminal was last taken
  bool alternate_screen_wanted_ = false;  // until the fatal error exit gives it up
  bool on_alternate_screen_ = false;
  termios saved_termios_{};
  // What the terminal shows once output_ up to frame_mark_ is out.
  ScreenGrid frame_base_{kOwnColour, kOwnColour};
  TerminalCursor frame_base_cursor_;
  TerminalColours frame_base_colours_;
  size_t frame_mark_ = 0;
  std::bitset<kScreenRows> rows_changed_since_mark_;  // rows where shown_ may differ from frame_base_
  bool frame_possible_ = false;                       // frame_base_ is known, and only drawing followed the mark
  // A letter beyond code page 437, or a wide one, shown since the last
  // clear: no frame is composed over such a screen (see compose_frame).
  bool beyond_code_page_shown_ = false;
};

}  // namespace karvent
