// SPDX-License-Identifier: MIT
// The frame that turns what a terminal shows into another screen, on the
// tests' VT terminal: painted cell by cell with the screen before, then fed
// the frame, it must look as the screen after painted the same way (every
// cell, the cursor, a pending wrap and the colours in force), with the cell
// under the cursor exact; and where the bytes themselves matter, they are
// the fewest.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/cp437.h"
#include "screen/screen_grid.h"
#include "screen/terminal_frame.h"
#include "support/vt_screen.h"

namespace karvent {
namespace {

std::string sgr(int foreground, int background) {
  const auto code = [](int ansi, int own) { return std::to_string(ansi == VtScreen::kOwn ? own : ansi); };
  return "\x1b[0;" + code(ansi_foreground(foreground), 39) + ";" + code(ansi_background(background), 49) + "m";
}

// The screen drawn cell by cell on a VT terminal, in the console's scroll
// region, then its cursor and the colours in force: the terminal as the
// frame finds it, or as it must leave it.
VtScreen painted(const ScreenGrid& grid, const TerminalCursor& cursor, const TerminalColours& colours, bool utf8) {
  std::string bytes = "\x1b[1;24r";
  for (int row = 1; row <= kScreenRows; ++row) {
    bytes += "\x1b[" + std::to_string(row) + ";1H";
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenGrid::Cell& cell = grid.cell(row, column);
      bytes += sgr(cell.foreground, cell.background) + cp437_to_screen(std::string(1, cell.character), utf8);
    }
  }
  if (!cursor.known) {
    bytes += "\x1b[13;37H";  // anywhere
  } else if (cursor.wrap_pending) {
    const ScreenGrid::Cell& last = grid.cell(cursor.row, kScreenColumns);
    bytes += "\x1b[" + std::to_string(cursor.row) + ";80H" + sgr(last.foreground, last.background) +
             cp437_to_screen(std::string(1, last.character), utf8);
  } else {
    bytes += "\x1b[" + std::to_string(cursor.row) + ";" + std::to_string(cursor.column) + "H";
  }
  // Colours not known: anything at all, reverse and bold included.
  bytes += colours.foreground == kUnknownColour ? "\x1b[1;7;35;42m" : sgr(colours.foreground, colours.background);
  VtScreen vt;
  vt.feed(bytes);
  return vt;
}

TerminalCursor cursor_of(const ScreenGrid& grid) {
  return TerminalCursor{grid.cursor_row(), grid.cursor_column(), grid.wrap_pending(), true};
}

void print(ScreenGrid& grid, std::string_view text) {
  for (const char c : text) grid.put(c);
}

// The list page's colours: cleared in light grey on black.
void cleared(ScreenGrid& grid) {
  grid.set_colour(7, 0);
  grid.clear();
}

struct FrameCase {
  const char* name;
  void (*before)(ScreenGrid&);                      // on a screen the terminal has never drawn on
  void (*after)(ScreenGrid&);                       // on what `before` left
  std::optional<std::string> frame = std::nullopt;  // the very bytes, where they show what is saved
  bool colours_known = true;
  bool cursor_known = true;
  bool utf8 = true;
};

void PrintTo(const FrameCase& frame_case, std::ostream* out) { *out << frame_case.name; }

const FrameCase kFrameCases[] = {
    {"ABlankThatDiffersOnlyInItsForegroundIsLeftAsItIs", cleared,
     [](ScreenGrid& grid) {
       grid.set_colour(3, 0);
       grid.locate(5, 10);
       print(grid, "   ");
       grid.locate(1, 1);
     },
     "\x1b[36m"},
    {"TheBlankTheCursorRestsOnIsMadeExact", cleared,
     [](ScreenGrid& grid) {
       grid.set_colour(15, 0);
       grid.locate(23, 1);
       print(grid, "?    ");
       grid.locate(23, 3);
     },
     "\x1b[23H\x1b[97m?  \r? "},
    {"BlanksOnAnotherBackgroundAreSent", cleared,
     [](ScreenGrid& grid) {
       grid.set_colour(7, 1);
       grid.locate(2, 5);
       print(grid, "  ");
     },
     "\x1b[2;5H\x1b[44m  "},
    {"AShortGapInTheColoursInForceIsWrittenAgain", cleared,
     [](ScreenGrid& grid) {
       grid.set_colour(3, 0);
       grid.locate(4, 1);
       print(grid, "ab  cd");
     },
     "\x1b[4H\x1b[36mab  cd"},
    // Written again, the blanks would take the colours in force: what the
    // terminal shows would hang on what was drawn before.
    {"AGapOfBlanksInAnotherForegroundIsPassedOver", cleared,
     [](ScreenGrid& grid) {
       grid.set_colour(3, 0);
       grid.locate(4, 1);
       print(grid, "ab");
       grid.set_colour(5, 0);
       print(grid, "  ");
       grid.set_colour(3, 0);
       print(grid, "cd");
     },
     "\x1b[4H\x1b[36mab\x1b[2Ccd"},
    {"AutowrapCarriesTheCursorToTheNextRow",
     [](ScreenGrid& grid) {
       cleared(grid);
       grid.locate(3, 80);
       print(grid, "x");
     },
     [](ScreenGrid& grid) { print(grid, "y"); }, "y"},
    {"ACursorLeftWaitingToWrapWaitsAgain", cleared,
     [](ScreenGrid& grid) {
       grid.set_colour(14, 4);
       grid.locate(10, 78);
       print(grid, "end");
     },
     "\x1b[10;78H\x1b[93;41mend"},
    {"TheSameTextWrittenAgainSendsNothing",
     [](ScreenGrid& grid) {
       cleared(grid);
       print(grid, "KARVENT");
     },
     [](ScreenGrid& grid) {
       grid.locate(1, 1);
       print(grid, "KARVENT");
     },
     ""},
    {"AZeroByteShowsAsABlank", cleared,
     [](ScreenGrid& grid) {
       grid.locate(6, 6);
       print(grid, std::string(3, '\0'));
       grid.locate(1, 1);
     },
     ""},
    {"ColoursNotKnownAreSetAfreshWithTheirAttributesReset", cleared,
     [](ScreenGrid& grid) {
       grid.set_colour(14, 0);
       grid.locate(8, 3);
       print(grid, "x");
     },
     "\x1b[8;3H\x1b[0;93;40mx", false},
    {"ACursorNotKnownIsPlacedFirst", cleared,
     [](ScreenGrid& grid) {
       grid.locate(1, 1);
       print(grid, "y");
     },
     "\x1b[Hy", true, false},
    {"TextOffAUtf8TerminalShowsAsQuestionMarks", cleared, [](ScreenGrid& grid) { print(grid, "caf\x82 \x01"); },
     "caf? ?", true, true, false},
    {"ControlBytesAndAccentsShowAsGlyphs", cleared, [](ScreenGrid& grid) { print(grid, "caf\x82 \x01\x7f"); }},
    {"AWholePageInColumnsOfColours", cleared,
     [](ScreenGrid& grid) {
       for (int row = 1; row <= kScrollingRows; ++row) {
         for (int column = 1; column <= kScreenColumns; column += 9) {
           grid.set_colour((row + column) % 16, (row * column) % 3 == 0 ? 0 : row % 8);
           grid.locate(row, column);
           print(grid, row % 4 == 0 ? "    " : "ab  c");
         }
       }
       grid.locate(12, 40);
     }},
    {"AScreenScrolledUpByTheDrawing",
     [](ScreenGrid& grid) {
       cleared(grid);
       for (int row = 1; row <= kScrollingRows; ++row) {
         grid.locate(row, 1 + row);
         print(grid, "row " + std::to_string(row));
       }
     },
     [](ScreenGrid& grid) {
       grid.set_colour(2, 0);
       grid.locate(kScrollingRows, 1);
       for (int k = 0; k < 3; ++k) grid.end_line();
       print(grid, std::string(85, '+'));
     }},
};

class TerminalFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(TerminalFrame, LeavesTheTerminalLookingAsTheScreenAfter) {
  const FrameCase& frame_case = GetParam();
  ScreenGrid before(kTerminalOwnColour, kTerminalOwnColour);
  frame_case.before(before);
  ScreenGrid after = before;
  frame_case.after(after);
  TerminalCursor cursor = cursor_of(before);
  cursor.known = frame_case.cursor_known;
  const TerminalColours colours = frame_case.colours_known ? TerminalColours{before.foreground(), before.background()}
                                                           : TerminalColours{kUnknownColour, kUnknownColour};
  const TerminalColours colours_after{after.foreground(), after.background()};

  const std::optional<Frame> frame =
      compose_frame(TerminalState{before, cursor, colours}, after, colours_after, TerminalCharset(frame_case.utf8));
  ASSERT_TRUE(frame.has_value());
  if (frame_case.frame) {
    EXPECT_EQ(frame->bytes, *frame_case.frame);
  }
  VtScreen vt = painted(before, cursor, colours, frame_case.utf8);
  vt.feed(frame->bytes);
  ASSERT_TRUE(vt.unknown_sequences().empty()) << vt.unknown_sequences().front();
  const VtScreen expected = painted(after, cursor_of(after), colours_after, frame_case.utf8);
  EXPECT_EQ(difference_in_look(vt, expected), "");
  EXPECT_EQ(vt.attributes(), 0);
  if (!after.wrap_pending()) {
    EXPECT_EQ(vt.cell(vt.cursor_row(), vt.cursor_column()), expected.cell(vt.cursor_row(), vt.cursor_column()));
  }

  // What it says it left makes the screen after what the terminal shows, to
  // the foreground of every blank.
  ScreenGrid shown = after;
  take_what_frame_left(frame->left, before, shown);
  const VtScreen exactly = painted(shown, cursor_of(after), colours_after, frame_case.utf8);
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      ASSERT_EQ(vt.cell(row, column), exactly.cell(row, column)) << "row " << row << ", column " << column;
}

INSTANTIATE_TEST_SUITE_P(Frames, TerminalFrame, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Row 25 is never written (a line end there would scroll the whole
// screen): a screen that differs there has no frame.
TEST(TerminalFrameOnRow25, IsNotComposed) {
  ScreenGrid before(kTerminalOwnColour, kTerminalOwnColour);
  cleared(before);
  ScreenGrid after = before;
  after.locate(kScreenRows, 1);
  print(after, "x");
  EXPECT_FALSE(compose_frame(TerminalState{before, cursor_of(before), {7, 0}}, after, {7, 0}, TerminalCharset(true)));
}

// Printable ASCII goes out as it is, looked at eight bytes at a time: every
// other byte, at every place in and after such a block, is converted.
TEST(ScreenText, IsWhatTheCodePageGivesForEveryByteAtEveryPlace) {
  for (const bool utf8 : {true, false}) {
    for (int byte = 0; byte < 256; ++byte) {
      for (size_t at = 0; at < 17; ++at) {
        std::string text = "0123456789abcdefg";
        text[at] = static_cast<char>(byte);
        std::string sent;
        append_screen_text(sent, text, TerminalCharset(utf8));
        ASSERT_EQ(sent, cp437_to_screen(text, utf8)) << "byte " << byte << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace karvent
