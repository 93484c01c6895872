// SPDX-License-Identifier: MIT
// Random drawings through the real terminal console, flushed both ways: as
// the drawing's own sequences, and as the frame composed from the screen
// before and after. Read by the tests' VT terminal, both must look the same:
// every cell (a blank is its character and its background, since its
// foreground cannot be seen), the cursor with a pending wrap, and the
// colours in force; a frame composed from a screen known exactly also
// leaves the cell under the cursor exact.
//
// The input is a list of drawing steps; a step 7 ends a drawing and starts
// the next. Each drawing goes out three ways: call by call (every call
// flushed on its own, too small to become a frame: the drawing's own
// sequences), as compose_frame makes it from the screen the calls left
// before it, and through a console flushed once at its end, which sends a
// frame where that is shorter and leaves out what a clear wipes. At the
// end that console is asked to repaint, as after Ctrl+Z and fg, over a
// screen scribbled on: every cell must come back exactly, to the foreground
// of every blank.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "screen/screen_grid.h"
#include "screen/terminal_console.h"
#include "screen/terminal_frame.h"
#include "support/vt_screen.h"

namespace karvent {
namespace {

// A pipe that holds a whole run's output, read whenever it suits.
class Sink {
 public:
  Sink() {
    FUZZ_REQUIRE(::pipe2(fds_, O_CLOEXEC) == 0);
    ::fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20);
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~Sink() {
    for (const int fd : fds_) ::close(fd);
  }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  int write_end() const { return fds_[1]; }
  std::string drain() {
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
  }

 private:
  int fds_[2] = {-1, -1};
};

class Steps {
 public:
  explicit Steps(std::string_view input) : input_(input) {}
  bool done() const { return at_ >= input_.size(); }
  unsigned char next() { return done() ? 0 : static_cast<unsigned char>(input_[at_++]); }
  std::string_view text(size_t length) {
    const std::string_view taken = input_.substr(std::min(at_, input_.size()), length);
    at_ += taken.size();
    return taken;
  }

 private:
  std::string_view input_;
  size_t at_ = 0;
};

// The two consoles get every call, and the copy of the screen follows them
// as the console's own copy does. Texts stay short, so that a single call
// never makes a frame.
class Drawing {
 public:
  Drawing(TerminalConsole& call_by_call, TerminalConsole& flushed_at_the_end)
      : call_by_call_(call_by_call), at_the_end_(flushed_at_the_end) {}

  const ScreenGrid& screen() const { return screen_; }
  // Row 25 was written since the last clear, which the catalogue never does
  // (its line ends scroll rows 1 to 24): a repaint takes it for the clear's.
  bool row_25_written() const { return row_25_written_; }

  void clear() {
    for (TerminalConsole* console : consoles()) console->clear();
    screen_.clear();
    row_25_written_ = false;
    call_by_call_.flush();
  }

  // One step; false when it ends the drawing.
  bool step(Steps& steps) {
    const unsigned char kind = steps.next() % 8;
    switch (kind) {
      case 0:
        clear();
        return true;
      case 1: {
        const int row = 1 + steps.next() % kScreenRows;
        const int column = 1 + steps.next() % kScreenColumns;
        for (TerminalConsole* console : consoles()) console->locate(row, column);
        screen_.locate(row, column);
        row_25_written_ = row_25_written_ || row == kScreenRows;
        break;
      }
      case 2: {
        const unsigned char colours = steps.next();
        for (TerminalConsole* console : consoles()) console->set_colour(colours & 15, colours >> 4);
        screen_.set_colour(colours & 15, colours >> 4);
        break;
      }
      case 3:
        for (TerminalConsole* console : consoles()) console->reset_colours();
        screen_.set_colour(kTerminalOwnColour, kTerminalOwnColour);
        break;
      case 4:
        print(steps.text(1 + steps.next() % 40));
        break;
      case 5:
        print(std::string(1 + steps.next() % 60, ' '));
        break;
      case 6:
        for (TerminalConsole* console : consoles()) console->end_line();
        screen_.end_line();
        break;
      default:
        return false;
    }
    call_by_call_.flush();
    return true;
  }

 private:
  std::array<TerminalConsole*, 2> consoles() { return {&call_by_call_, &at_the_end_}; }

  void print(std::string_view text) {
    for (TerminalConsole* console : consoles()) console->print(text);
    for (const char c : text) screen_.put(c);
  }

  TerminalConsole& call_by_call_;
  TerminalConsole& at_the_end_;
  ScreenGrid screen_{kTerminalOwnColour, kTerminalOwnColour};
  bool row_25_written_ = false;
};

// Every cell the same to its foreground, and the cursor with it. (The
// colours a repaint leaves in force are those of the next character, which
// need not be those last sent.)
bool same_cells_exactly(const VtScreen& a, const VtScreen& b) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      if (!(a.cell(row, column) == b.cell(row, column))) return false;
  return a.cursor_row() == b.cursor_row() && a.cursor_column() == b.cursor_column() &&
         a.wrap_pending() == b.wrap_pending() && a.attributes() == 0;
}

TerminalColours colours_of(const VtScreen& vt) { return {pc_of_ansi(vt.foreground()), pc_of_ansi(vt.background())}; }

TerminalCursor cursor_of(const ScreenGrid& screen) {
  return TerminalCursor{screen.cursor_row(), screen.cursor_column(), screen.wrap_pending(), true};
}

void check(std::string_view input) {
  const int no_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  Sink own_sequences;
  Sink at_the_end;
  {
    TerminalConsole call_by_call(no_input, own_sequences.write_end());
    TerminalConsole flushed_at_the_end(no_input, at_the_end.write_end());
    const TerminalCharset charset;  // the locale's, as the consoles take it
    Drawing drawing(call_by_call, flushed_at_the_end);
    VtScreen own;
    VtScreen console;
    for (VtScreen* vt : {&own, &console}) vt->feed("\x1b[1;24r");  // as on a terminal
    // A clear first: from then on the consoles know what the terminal shows.
    drawing.clear();
    Steps steps(input);
    while (!steps.done()) {
      const ScreenGrid before = drawing.screen();
      const TerminalState from{before, cursor_of(before), colours_of(own)};
      VtScreen framed = own;
      while (!steps.done() && drawing.step(steps)) {
      }
      flushed_at_the_end.flush();
      own.feed(own_sequences.drain());
      console.feed(at_the_end.drain());
      FUZZ_REQUIRE(own.unknown_sequences().empty());
      FUZZ_REQUIRE(console.unknown_sequences().empty());
      FUZZ_REQUIRE(difference_in_look(console, own).empty());

      // The frame, from the screen the own sequences drew before exactly.
      const std::optional<Frame> frame = compose_frame(from, drawing.screen(), colours_of(own), charset);
      if (!frame) continue;  // row 25 changed: such a drawing goes out as it is
      framed.feed(frame->bytes);
      FUZZ_REQUIRE(framed.unknown_sequences().empty());
      FUZZ_REQUIRE(difference_in_look(framed, own).empty());
      if (!own.wrap_pending())
        FUZZ_REQUIRE(framed.cell(own.cursor_row(), own.cursor_column()) ==
                     own.cell(own.cursor_row(), own.cursor_column()));
    }
    // At the end a repaint (after Ctrl+Z and fg) brings back every cell
    // exactly as the terminal showed it, a blank's foreground too.
    if (!drawing.row_25_written()) {
      VtScreen repainted = console;
      repainted.scribble(VtScreen::Cell{"x", 31, 44, 1 << 7});
      repainted.feed("\x1b[1;35;42m");
      flushed_at_the_end.repaint();
      repainted.feed(at_the_end.drain());
      FUZZ_REQUIRE(same_cells_exactly(repainted, console));
    }
  }
  ::close(no_input);
}

}  // namespace
}  // namespace karvent

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  karvent::check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
