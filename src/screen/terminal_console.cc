// SPDX-License-Identifier: MIT
#include "screen/terminal_console.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/cp437.h"
#include "base/files.h"
#include "base/shown_letters.h"
#include "base/stop_signals.h"
#include "screen/terminal_frame.h"

namespace karvent {
namespace {

constexpr const char* kScrollRegion =
    "\x1b"
    "7\x1b[1;24r\x1b"
    "8";
constexpr const char* kWholeScreenScrolling =
    "\x1b"
    "7\x1b[r\x1b"
    "8";
constexpr const char* kOwnColours = "\x1b[0m";
constexpr const char* kAlternateScreen = "\x1b[?1049h";
constexpr const char* kNormalScreen = "\x1b[?1049l";
// The modes a child program may leave set, put back as a terminal starts:
// normal cursor keys, no mouse reporting of any kind, no bracketed paste;
// autowrap on, the cursor shown; replace (not insert) mode; the numeric
// keypad. Origin mode apart: setting or resetting it moves the cursor home.
constexpr const char* kModesOff = "\x1b[?1;1000;1002;1003;1005;1006;1015;2004l";
constexpr const char* kModesOn = "\x1b[?7;25h";
constexpr const char* kInsertModeOff = "\x1b[4l";
constexpr const char* kNumericKeypad = "\x1b>";
constexpr const char* kOriginModeOff = "\x1b[?6l";

// Below this many bytes of drawing a frame is not worth composing: a
// running count or a prompt is as short as it can be already.
constexpr size_t kSmallestDrawingForAFrame = 200;

// Below 0x80 code page 437 and UTF-8 are one.
bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string terminal_size_problem() {
  if (!isatty(STDOUT_FILENO)) return "";
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return "";
  if (size.ws_col >= kScreenColumns && size.ws_row >= kScrollingRows) return "";
  return "karvent needs a terminal of at least 80 columns and 24 rows; this one has " + std::to_string(size.ws_col) +
         " columns and " + std::to_string(size.ws_row) + " rows.";
}

std::string terminal_kind_problem() {
  if (!isatty(STDOUT_FILENO)) return "";
  const char* term = std::getenv("TERM");
  const std::string name = term == nullptr ? "" : term;
  // The terminal types that have no cursor addressing at all: what Emacs's
  // shell buffer, an editor's build window or a cron job set, and no type.
  for (const std::string_view plain : {"", "dumb", "unknown", "glasstty", "lpr", "printer"}) {
    if (name != plain) continue;
    // Two lines within 80 columns, the width of the terminal it is shown on.
    const std::string found = name.empty() ? "TERM is not set" : "TERM is \"" + name + "\"";
    return "karvent needs a terminal that can move the cursor, and " + found +
           ".\nStart it in a terminal such as xterm, or set TERM to the terminal's type.";
  }
  return "";
}

TerminalConsole::TerminalConsole(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {
  input_is_terminal_ = isatty(input_fd_);
  output_is_terminal_ = isatty(output_fd_);
  saved_modes_ = input_is_terminal_ && tcgetattr(input_fd_, &saved_termios_) == 0;
  terminal_fd_ = output_is_terminal_ ? output_fd_ : input_is_terminal_ ? input_fd_ : -1;
  controlling_terminal_ = terminal_fd_ >= 0 && tcgetpgrp(terminal_fd_) >= 0;
  alternate_screen_wanted_ = output_is_terminal_;
  take_terminal();
}

TerminalConsole::~TerminalConsole() { restore(); }

bool TerminalConsole::in_foreground() const {
  if (terminal_fd_ < 0) return true;
  const pid_t foreground = tcgetpgrp(terminal_fd_);
  if (foreground >= 0) return foreground == getpgrp();
  // EIO: the terminal was hung up. ENOTTY: it is not (or no longer) the
  // controlling terminal; one that never was knows no foreground and
  // stops no one.
  return !controlling_terminal_ && errno == ENOTTY;
}

// Line mode with echo, whatever the terminal was left in, the alternate
// screen and our scroll region on it; after a child, its modes put back.
void TerminalConsole::take_terminal() {
  frame_possible_ = false;
  // Asked to end while in the background: the terminal is the shell's now.
  // Setting its modes would stop the program again on SIGTTOU.
  if (stop_requested() && !in_foreground()) {
    holds_terminal_ = false;
    return;
  }
  holds_terminal_ = true;
  if (saved_modes_) {
    termios line_mode = saved_termios_;
    line_mode.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
    tcsetattr(input_fd_, TCSADRAIN, &line_mode);
  }
  if (alternate_screen_wanted_) {
    output_ += kAlternateScreen;
    on_alternate_screen_ = true;
  }
  const bool reset = modes_to_reset_;
  modes_to_reset_ = false;
  if (reset) send_mode_resets();
  if (output_is_terminal_) output_ += kScrollRegion;
  // The cursor went home with origin mode; it goes back where it stood
  // (after the scroll region, whose ESC 8 would drop a pending wrap).
  if (reset && on_alternate_screen_) send_cursor();
}

// Origin mode only on the alternate screen: it moves the cursor home, which
// on the normal screen (the fatal error exit's text) would put the shell's
// prompt over that text. Every child before has had it reset on return.
void TerminalConsole::send_mode_resets() {
  if (!output_is_terminal_) return;
  if (on_alternate_screen_) output_ += kOriginModeOff;
  output_ += kModesOff;
  output_ += kModesOn;
  output_ += kInsertModeOff;
  output_ += kNumericKeypad;
}

// The normal screen comes back with the cursor where it stood on entering
// the alternate one, so whole-screen scrolling is set after it, there.
void TerminalConsole::leave_alternate_screen() {
  frame_possible_ = false;
  if (!on_alternate_screen_) return;
  output_ += kNormalScreen;
  on_alternate_screen_ = false;
}

void TerminalConsole::use_normal_screen() {
  frame_possible_ = false;
  alternate_screen_wanted_ = false;
  leave_alternate_screen();
  // A terminal may bring back the colours of the moment it entered the
  // alternate screen along with the cursor.
  sent_foreground_ = sent_background_ = kUnknownColour;
}

void TerminalConsole::restore() {
  if (restored_) return;
  restored_ = true;
  frame_possible_ = false;
  // Given back at Ctrl+Z and not taken since, or in the background: the
  // terminal is the shell's, and not a byte or a mode of it is touched.
  if (!holds_terminal_ || !in_foreground()) {
    output_.clear();
    holds_terminal_ = false;
    return;
  }
  send_mode_resets();  // before the normal screen comes back, where the cursor must stay
  leave_alternate_screen();
  if (output_is_terminal_) output_ += kWholeScreenScrolling;
  output_ += kOwnColours;
  flush();
  if (saved_modes_) tcsetattr(input_fd_, TCSADRAIN, &saved_termios_);
  holds_terminal_ = false;
}

void TerminalConsole::send_colour(int foreground, int background) {
  if (foreground == sent_foreground_ && background == sent_background_) return;
  output_ += colour_change({sent_foreground_, sent_background_}, {foreground, background});
  sent_foreground_ = foreground;
  sent_background_ = background;
}

void TerminalConsole::send_cell(const ScreenGrid::Cell& cell) {
  send_colour(cell.foreground, cell.background);
  if (cell.character >= 0x20 && cell.character < 0x7F) {
    output_ += static_cast<char>(cell.character);
  } else {
    append_shown_character(output_, cell.character, charset_.utf8());
  }
}

void TerminalConsole::send_locate(int row, int column) {
  output_ += "\x1b[";
  append_number(output_, row);
  if (column != 1) {
    output_ += ';';
    append_number(output_, column);
  }
  output_ += 'H';
}

void TerminalConsole::clear() {
  // What was drawn since the terminal last showed a known screen would be
  // wiped by this clear before anyone saw it (the list the start-up draws
  // over the banner, cleared for the main screen in the same write): it is
  // not sent at all, and the terminal is where the mark left it.
  if (frame_possible_) {
    output_.resize(frame_mark_);
    sent_foreground_ = frame_base_colours_.foreground;
    sent_background_ = frame_base_colours_.background;
  }
  // The terminal blanks the screen in the colours it is set to.
  send_colour(shown_.foreground(), shown_.background());
  shown_.clear();
  beyond_code_page_shown_ = false;
  rows_changed_since_mark_.set();
  output_ += "\x1b[2J\x1b[H";
  // From here the terminal's screen is known, cell by cell.
  mark_frame_base(TerminalCursor{});
}

void TerminalConsole::locate(int row, int column) {
  // The commands stay on the screen (the screen model's tests hold them to
  // it); on a real terminal a stray position is kept to the edge, not fatal.
  row = std::clamp(row, 1, kScreenRows);
  column = std::clamp(column, 1, kScreenColumns);
  shown_.locate(row, column);
  send_locate(row, column);
}

void TerminalConsole::set_colour(int foreground, int background) {
  shown_.set_colour(foreground & 15, background & 15);
}

void TerminalConsole::reset_colours() {
  shown_.set_colour(kOwnColour, kOwnColour);
  send_colour(kOwnColour, kOwnColour);
}

void TerminalConsole::print(std::string_view text) {
  if (text.empty()) return;
  send_colour(shown_.foreground(), shown_.background());
  put_shown(text);
  append_screen_text(output_, text, charset_);
}

void TerminalConsole::print_utf8(std::string_view text) {
  if (text.empty()) return;
  if (is_ascii(text)) {
    print(text);
    return;
  }
  send_colour(shown_.foreground(), shown_.background());
  put_shown_letters(text, true);
}

void TerminalConsole::end_line() {
  // A line end on row 24 scrolls in a row blanked in the colours set.
  if (shown_.cursor_row() == kScrollingRows) send_colour(shown_.foreground(), shown_.background());
  end_shown_line();
  output_ += "\r\n";
}

void TerminalConsole::flush() {
  if (output_.empty()) return;
  // Not a byte to a terminal the catalogue does not hold or whose shell has
  // it (where it is the shell's screen they would land on, or stop the
  // program on SIGTTOU). The copy of the screen keeps it all: the continue
  // that brings the program to the foreground takes the terminal again and
  // repaints.
  if (output_is_terminal_ && (!holds_terminal_ || !in_foreground())) {
    output_.clear();
    holds_terminal_ = false;
    frame_possible_ = false;
    return;
  }
  const bool screen_known = frame_possible_;
  if (screen_known) send_frame_where_shorter();
  // A terminal that went away cannot be written to; the next read ends the run.
  write_all(output_fd_, output_);
  output_.clear();
  if (screen_known) mark_frame_base(shown_cursor());
}

TerminalCursor TerminalConsole::shown_cursor() const {
  return TerminalCursor{shown_.cursor_row(), shown_.cursor_column(), shown_.wrap_pending(), true};
}

// Every change to the copy of the screen goes through these, so that the
// rows a frame base must take again are known.
void TerminalConsole::put_shown(std::string_view text) {
  rows_changed_since_mark_.set(shown_.cursor_row() - 1);
  // A row at a time: each goes on where the last left the cursor.
  while (!text.empty()) {
    if (shown_.wrap_pending() && shown_.cursor_row() == kScrollingRows) rows_changed_since_mark_.set();  // scrolls
    const size_t room = shown_.wrap_pending() ? kScreenColumns : kScreenColumns + 1 - shown_.cursor_column();
    const std::string_view on_one_row = text.substr(0, room);
    shown_.put(on_one_row);
    rows_changed_since_mark_.set(shown_.cursor_row() - 1);
    text.remove_prefix(on_one_row.size());
  }
}

void TerminalConsole::put_shown_letters(std::string_view utf8, bool send) {
  for (const ShownLetter& letter : shown_letters(utf8)) {
    if (shown_.wrap_pending() && shown_.cursor_row() == kScrollingRows) rows_changed_since_mark_.set();  // scrolls
    const char32_t put = shown_.put_letter(cell_character_of(letter.code_point), letter.columns);
    rows_changed_since_mark_.set(shown_.cursor_row() - 1);
    const bool wide = letter.columns == 2 && put != '?';  // not cut to "?" at column 80
    if (wide || !in_code_page(put)) {
      beyond_code_page_shown_ = true;
      frame_possible_ = false;
    }
    if (!send) continue;
    append_shown_character(output_, put, charset_.utf8());
    if (wide) append_shown_character(output_, kSecondHalf, charset_.utf8());
  }
}

void TerminalConsole::end_shown_line() {
  if (shown_.cursor_row() == kScrollingRows) rows_changed_since_mark_.set();  // scrolls
  shown_.end_line();
}

void TerminalConsole::mark_frame_base(const TerminalCursor& cursor) {
  // Row by row, only those changed since the last mark: a running count
  // flushed for each record changes one.
  for (int row = 1; row <= kScreenRows; ++row)
    if (rows_changed_since_mark_.test(row - 1)) frame_base_.copy_row(shown_, row);
  rows_changed_since_mark_.reset();
  frame_base_cursor_ = cursor;
  frame_base_colours_ = TerminalColours{sent_foreground_, sent_background_};
  frame_mark_ = output_.size();
  frame_possible_ = !beyond_code_page_shown_;
}

// The drawing since the mark, in the order the commands made it, or the
// same screen drawn row by row from what the terminal showed at the mark:
// whichever is shorter goes out.
void TerminalConsole::send_frame_where_shorter() {
  const size_t drawn = output_.size() - frame_mark_;
  if (drawn < kSmallestDrawingForAFrame) return;
  const TerminalColours colours_after{sent_foreground_, sent_background_};
  const std::optional<Frame> frame =
      compose_frame(TerminalState{frame_base_, frame_base_cursor_, frame_base_colours_}, shown_,
                    colours_after.foreground == kUnknownColour ? frame_base_colours_ : colours_after, charset_);
  if (!frame || frame->bytes.size() >= drawn) return;
  output_.replace(frame_mark_, std::string::npos, frame->bytes);
  // The copy holds what the terminal shows, for a repaint and the next frame.
  take_what_frame_left(frame->left, frame_base_, shown_);
  if (colours_after.foreground == kUnknownColour) {
    sent_foreground_ = frame_base_colours_.foreground;
    sent_background_ = frame_base_colours_.background;
  }
}

void TerminalConsole::after_child() {
  // The child may have left any colour set, and any of the modes reset;
  // what it wrote on the screen is not known.
  sent_foreground_ = sent_background_ = kUnknownColour;
  modes_to_reset_ = output_is_terminal_;
  take_terminal();
}

bool TerminalConsole::window_too_small() const {
  if (!output_is_terminal_) return false;
  winsize size{};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  return size.ws_col < kScreenColumns || size.ws_row < kScrollingRows;
}

// Sent as it stands, outside the copy of the screen: the copy keeps what the
// screen is to show once there is room.
void TerminalConsole::show_size_notice() {
  frame_possible_ = false;  // the terminal no longer shows the copy
  winsize size{};
  ioctl(output_fd_, TIOCGWINSZ, &size);
  std::string notice = "karvent needs a window of 80 x 24; this one is " + std::to_string(size.ws_col) + " x " +
                       std::to_string(size.ws_row);
  notice.resize(std::min<size_t>(notice.size(), size.ws_col - 1u));  // the last column would wrap on some terminals
  send_colour(kOwnColour, kOwnColour);
  output_ += "\x1b[2J\x1b[H" + notice;
  flush();
}

void TerminalConsole::repaint() {
  frame_possible_ = false;
  if (window_too_small()) {
    show_size_notice();
    return;
  }
  if (output_is_terminal_) output_ += kScrollRegion;     // a resize may have reset it
  sent_foreground_ = sent_background_ = kUnknownColour;  // the shell may have set any
  // Blank the screen as the last clear did (row 25 is never written, so it
  // still holds that clear's blank), then draw every cell that differs.
  const ScreenGrid::Cell cleared = shown_.cell(kScreenRows, 1);
  send_colour(cleared.foreground, cleared.background);
  output_ += "\x1b[2J";
  for (int row = 1; row <= kScrollingRows; ++row) {
    bool cursor_in_place = false;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenGrid::Cell& cell = shown_.cell(row, column);
      if (cell == cleared) {
        cursor_in_place = false;
        continue;
      }
      if (!cursor_in_place) send_locate(row, column);
      cursor_in_place = true;
      send_cell(cell);
    }
  }
  send_cursor();
  send_colour(shown_.foreground(), shown_.background());
  flush();
  if (holds_terminal_) mark_frame_base(shown_cursor());
}

void TerminalConsole::send_cursor() {
  const int row = shown_.cursor_row();
  if (shown_.wrap_pending()) {
    // Writing column 80 again leaves the terminal waiting to wrap, as it
    // was: a wide letter there whole, from column 79.
    const int first = shown_.cell(row, kScreenColumns).character == kSecondHalf ? kScreenColumns - 1 : kScreenColumns;
    send_locate(row, first);
    for (int column = first; column <= kScreenColumns; ++column) send_cell(shown_.cell(row, column));
  } else {
    send_locate(row, shown_.cursor_column());
  }
}

// Ctrl+Z: the shell gets its terminal back as it was found, its own screen
// included, and after `fg` the catalogue takes it again and shows its
// screen as it stood.
//
// Asked to end while stopped (`kill %1` sends SIGTERM, then SIGCONT; a
// closed terminal SIGHUP, then SIGCONT), it ends at once: the terminal was
// given back at the stop, and the program, most often in the background
// now, neither writes to it nor sets its modes again.
void TerminalConsole::suspend() {
  frame_possible_ = false;
  if (holds_terminal_ && in_foreground()) {
    output_ += kOwnColours;
    leave_alternate_screen();
    if (output_is_terminal_) output_ += kWholeScreenScrolling;
    flush();
    if (saved_modes_) tcsetattr(input_fd_, TCSADRAIN, &saved_termios_);
  }
  output_.clear();
  holds_terminal_ = false;
  stop_until_continued();
  if (stop_requested()) return;
  take_terminal();
  request_repaint();
}

bool TerminalConsole::wait_for_input() {
  pollfd waits[2] = {{input_fd_, POLLIN, 0}, {signal_wakeup_fd(), POLLIN, 0}};
  const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
  if (::poll(waits, count, -1) < 0) return false;  // EINTR: a signal to look at
  if (count == 2 && waits[1].revents != 0) {
    drain_signal_wakeups();
    return false;
  }
  return true;
}

std::string TerminalConsole::read_line() { return utf8_to_cp437(read_typed_line()); }

std::string TerminalConsole::read_typed_line() {
  flush();
  if (holds_terminal_ && window_too_small()) show_size_notice();
  for (;;) {
    const size_t end = pending_input_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_input_.substr(0, end);
      pending_input_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (input_is_terminal_) {
        // The terminal has echoed it; the copy of the screen must hold it
        // too, in the letters the terminal shows. (A wide letter typed at
        // column 80 is "?" in the copy, where the terminal wraps it: a
        // repaint of that line is all that differs.)
        if (is_ascii(line)) {
          put_shown(line);
        } else {
          put_shown_letters(line, false);
        }
        end_shown_line();
        if (frame_possible_ && output_.empty()) {
          mark_frame_base(shown_cursor());
        } else {
          frame_possible_ = false;
        }
      } else {
        print_utf8(line);
        end_line();
      }
      return line;
    }
    if (stop_requested()) throw EndOfInput("a stop was asked for (Ctrl+C or a signal) while a typed line was awaited");
    if (take_suspend_request()) {
      suspend();
      continue;  // a stop request noted while stopped ends the run here
    }
    if (take_repaint_request()) {
      if (!holds_terminal_) take_terminal();  // back in the foreground after a time without it
      repaint();
    }
    if (!wait_for_input()) continue;
    char buffer[4096];
    const ssize_t n = ::read(input_fd_, buffer, sizeof buffer);
    if (n > 0) {
      pending_input_.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;  // a signal is seen at the top of the loop
    } else if (!pending_input_.empty()) {
      pending_input_ += '\n';  // a last line without its Enter still counts
    } else {
      throw EndOfInput("the input ended while a typed line was awaited");
    }
  }
}

}  // namespace karvent
