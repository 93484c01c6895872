// SPDX-License-Identifier: MIT
// The least bytes that turn what a VT terminal shows into another screen:
// the terminal console sends a frame like this in place of the sequences
// the drawing made, when it is shorter. The commands draw the list page
// column by column, each row with a cursor move and a line end; a frame
// draws row by row, each changed cell once, and moves the cursor only over
// the cells that stay as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen_grid.h"

namespace karvent {

// Colour numbers beside the PC palette's 0 to 15: the terminal's own
// colours, and colours not known (a child program may have left any set).
constexpr int kTerminalOwnColour = -1;
constexpr int kUnknownColour = -2;

struct TerminalColours {
  int foreground = kTerminalOwnColour;
  int background = kTerminalOwnColour;
  bool operator==(const TerminalColours&) const = default;
};

// Where the terminal's cursor stands; not known after a clear that left it
// where it was.
struct TerminalCursor {
  int row = 1;
  int column = 1;
  bool wrap_pending = false;  // column 80 written: the next character goes to the next row
  bool known = true;
};

// The terminal's character set: UTF-8, or one where every character beyond
// printable ASCII shows as "?". Taken from the locale when a character
// beyond printable ASCII is first shown, not before: setlocale reads the
// locale's files, which costs a start of the catalogue more than drawing a
// screen, and most screens hold none.
class TerminalCharset {
 public:
  TerminalCharset() = default;
  explicit TerminalCharset(bool utf8) : known_(true), utf8_(utf8) {}
  bool utf8() const;

 private:
  mutable bool known_ = false;
  mutable bool utf8_ = true;
};

// A row or column number (up to 99), in decimal.
void append_number(std::string& out, int n);

// Code page 437 text as the terminal is sent it (see cp437_to_screen).
void append_screen_text(std::string& out, std::string_view text, const TerminalCharset& charset);

// The shortest sequence that sets the colours `to` on a terminal that has
// `from`: only the foreground or only the background when the other stays.
// From colours not known it starts with SGR 0, so that no attribute a child
// left set (reverse, bold, underline, blink) stays on.
std::string colour_change(const TerminalColours& from, const TerminalColours& to);

// What the terminal shows before a frame.
struct TerminalState {
  const ScreenGrid& cells;
  TerminalCursor cursor;
  TerminalColours colours;
};

// Where the terminal shows other cells than the screen a frame makes: the
// cells passed over, among them blanks left as they were (their foreground
// alone differed), less the cells written again on the way to another. The
// copy of the screen takes these (the runs first), so that it holds what
// the terminal shows, to the foreground of every blank, and a repaint
// brings back exactly that.
struct FrameLeft {
  struct Run {
    int row;
    int first;  // columns first up to end show what the terminal showed before
    int end;
  };
  struct Written {
    Run cells;  // as `to` has them, in these colours (its own)
    TerminalColours colours;
  };
  std::vector<Run> as_before;
  std::vector<Written> written_again;
};

struct Frame {
  std::string bytes;
  FrameLeft left;
};

// The copy of the screen `to` a frame was composed for, made what the
// terminal shows once the frame is out (`from`: what it showed before).
void take_what_frame_left(const FrameLeft& left, const ScreenGrid& from, ScreenGrid& to);

// The bytes that make a terminal showing `from` show the cells of `to`,
// with its cursor (a pending wrap included) and then the colours
// `colours_after` set, as the drawing would have left them. A blank (or a
// zero byte) shows only its background, so one that differs from the cell
// shown only in its foreground is left as it is; the cell the cursor rests
// on is made exact all the same, since some terminals draw the cursor in
// its foreground. Every cell a frame writes it writes exactly, the cells
// it writes again on the way to another too, so that what the terminal
// shows never hangs on the colours a screen before it left in force. Rows 1 to 24 only: nullopt where row 25 would have
// to change. `charset`: the terminal's, as for the drawing. Both screens
// hold code page 437 only: a frame knows no wide letter, which moves the
// cursor two columns, and the console composes none over a screen that
// holds one or another letter beyond the code page.
std::optional<Frame> compose_frame(const TerminalState& from, const ScreenGrid& to,
                                   const TerminalColours& colours_after, const TerminalCharset& charset);

}  // namespace karvent
