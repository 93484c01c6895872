// SPDX-License-Identifier: MIT
#include "screen/terminal_frame.h"

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp437.h"

namespace karvent {
namespace {

// PC palette order (blue before red) to ANSI order (red before blue).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int foreground_code(int pc) {
  if (pc == kTerminalOwnColour) return 39;
  return (pc < 8 ? 30 : 90) + kAnsiOfPc[pc & 7];
}
int background_code(int pc) {
  if (pc == kTerminalOwnColour) return 49;
  return (pc < 8 ? 40 : 100) + kAnsiOfPc[pc & 7];
}

int digits(int n) { return n >= 10 ? 2 : 1; }  // rows and columns: at most 80

int position_length(int row, int column) {
  if (row == 1 && column == 1) return 3;
  return 3 + digits(row) + (column == 1 ? 0 : 1 + digits(column));
}

int forward_length(int columns) { return columns == 0 ? 0 : columns == 1 ? 3 : 3 + digits(columns); }

// A short sequence put together in place, then added to the frame at once.
class Sequence {
 public:
  void add(char character) { text_[length_++] = character; }
  void add(std::string_view text) {
    for (const char character : text) add(character);
  }
  void add_number(int n) {  // 0 to 99
    if (n >= 10) add(static_cast<char>('0' + n / 10));
    add(static_cast<char>('0' + n % 10));
  }
  void add_cursor_position(int row, int column) {
    add("\x1b[");
    if (row != 1 || column != 1) add_number(row);
    if (column != 1) {
      add(';');
      add_number(column);
    }
    add('H');
  }
  void add_cursor_forward(int columns) {
    if (columns == 0) return;
    add("\x1b[");
    if (columns != 1) add_number(columns);
    add('C');
  }
  std::string_view text() const { return {text_, length_}; }

 private:
  char text_[24];  // CR LF and three characters of up to three bytes, or ESC [ 24 ; 80 H
  size_t length_ = 0;
};

// Printable ASCII goes to the terminal as it is, in every character set.
bool is_plain(char32_t character) { return character >= 0x20 && character < 0x7f; }

// The same for a whole text, eight bytes at a time: every print asks it.
bool all_plain(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x8080808080808080;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t bytes;
    std::memcpy(&bytes, text.data() + at, 8);
    // A byte below 0x20, or of 0x7f and above: its high bit set in one of
    // these (each byte reckoned on its own, as no byte borrows or carries).
    const uint64_t below_blank = (bytes - 0x20 * kOnes) & ~bytes;
    const uint64_t from_delete = (bytes & ~kHighBits) + 0x01 * kOnes;
    if (((below_blank | from_delete | bytes) & kHighBits) != 0) return false;
  }
  for (; at < text.size(); ++at)
    if (!is_plain(static_cast<unsigned char>(text[at]))) return false;
  return true;
}

// What the terminal is sent for each code page 437 character, worked out
// once for each character a frame meets (and for a cell beyond the code
// page, each time).
class Glyphs {
 public:
  explicit Glyphs(bool utf8) : utf8_(utf8) {}
  const std::string& of(char32_t character) {
    if (!in_code_page(character)) {
      beyond_.clear();
      append_shown_character(beyond_, character, utf8_);
      return beyond_;
    }
    if (!known_[character]) {
      append_shown_character(glyphs_[character], character, utf8_);
      known_[character] = true;
    }
    return glyphs_[character];
  }

 private:
  bool utf8_;
  std::array<std::string, 256> glyphs_;
  std::array<bool, 256> known_{};
  std::string beyond_;
};

bool locale_is_utf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

Glyphs& glyphs_for(bool utf8) {
  if (utf8) {
    static Glyphs utf8_glyphs(true);
    return utf8_glyphs;
  }
  static Glyphs other_glyphs(false);
  return other_glyphs;
}

// Rewriting more cells than this is never shorter than ESC [ n C.
constexpr int kLongestRewrite = 3;

// A zero byte shows as a blank too (see cp437_to_screen).
bool is_blank(char32_t character) { return character == ' ' || character == '\0'; }

// Builds a frame: the cursor and the colours as the bytes so far leave them.
class FrameWriter {
 public:
  FrameWriter(const TerminalState& from, const ScreenGrid& to, const TerminalCharset& charset)
      : to_(to), charset_(charset), cursor_(from.cursor), colours_(from.colours) {
    // Room for a whole screen, in most character sets, and its gaps.
    bytes_.reserve(4096);
    left_.as_before.reserve(64);
    left_.written_again.reserve(64);
  }

  // The cell the cursor is to rest on is kept exact, a blank's foreground
  // too: some terminals draw the cursor in the foreground of its cell.
  static bool under_cursor(const ScreenGrid& to, int row, int column) {
    return !to.wrap_pending() && to.cursor_row() == row && to.cursor_column() == column;
  }

  // The cells of `row` from `first` up to `end`, each as `to` has it. Plain
  // characters in one colour go out together: a frame writes most of a
  // screen, and is made for every screen drawn.
  void draw(int row, int first, int end) {
    if (!at(row, first) && !rewrite_short_gap(row, first)) move_to(row, first, true);
    const ScreenGrid::Row& cells = to_.row(row);
    char run[kScreenColumns];
    size_t run_length = 0;
    for (int column = first; column < end; ++column) {
      const ScreenGrid::Cell& cell = cells[column - 1];
      if (cell.foreground != colours_.foreground || cell.background != colours_.background) {
        bytes_.append(run, std::exchange(run_length, 0));
        colour(TerminalColours{cell.foreground, cell.background});
      }
      if (is_plain(cell.character)) {
        run[run_length++] = static_cast<char>(cell.character);
      } else {
        bytes_.append(run, std::exchange(run_length, 0));
        bytes_ += glyphs().of(cell.character);
      }
    }
    bytes_.append(run, run_length);
    // The cursor stood at `first`, known and not waiting to wrap.
    if (end > kScreenColumns) {
      cursor_.column = kScreenColumns;
      cursor_.wrap_pending = true;
    } else {
      cursor_.column = end;
    }
  }

  // The cursor where `to` has it, waiting to wrap where it waits there.
  void place_cursor(const ScreenGrid& to) {
    const int row = to.cursor_row();
    if (!to.wrap_pending()) {
      move_to(row, to.cursor_column(), false);
      return;
    }
    const TerminalCursor waiting{row, kScreenColumns, true, true};
    if (cursor_.row == waiting.row && cursor_.column == waiting.column && cursor_.wrap_pending && cursor_.known) return;
    // Writing column 80 again leaves the terminal waiting to wrap, as it was.
    draw(row, kScreenColumns, kScreenColumns + 1);
  }

  void colour(const TerminalColours& wanted) {
    if (wanted == colours_) return;
    bytes_ += colour_change(colours_, wanted);
    colours_ = wanted;
  }

  // Cells of `row` from `first` up to `end` passed over as the terminal
  // shows them, where that is not all as `to` has them.
  void keep_as_before(int row, int first, int end) { left_.as_before.push_back(FrameLeft::Run{row, first, end}); }

  Frame take() { return Frame{std::move(bytes_), std::move(left_)}; }

 private:
  bool at(int row, int column) const {
    return cursor_.known && !cursor_.wrap_pending && cursor_.row == row && cursor_.column == column;
  }

  // The way move_to takes over a gap of up to three cells on the cursor's
  // row that may be written again at a byte each, taken at once: that is
  // shorter than any other move (ESC [ n C is three or four bytes). The
  // gaps within a row of the list are of this kind.
  bool rewrite_short_gap(int row, int column) {
    if (!cursor_.known || cursor_.wrap_pending || cursor_.row != row) return false;
    const int gap = column - cursor_.column;
    if (gap <= 0 || gap > kLongestRewrite || rewritten_length(row, cursor_.column, column) != gap) return false;
    write_again(row, cursor_.column, column);
    cursor_.column = column;
    return true;
  }

  // Cells written again as `to` has them (the colours in force are theirs)
  // on the way to another: noted, as they may lie among cells passed over
  // as they were before.
  void write_again(int row, int first, int end) {
    const ScreenGrid::Row& cells = to_.row(row);
    for (int column = first; column < end; ++column) append_glyph(cells[column - 1].character);
    left_.written_again.push_back(FrameLeft::Written{FrameLeft::Run{row, first, end}, colours_});
  }

  // The shortest way to the cell; `to_write`: a character follows, so a
  // pending wrap may carry the cursor on to the next row by itself.
  void move_to(int row, int column, bool to_write) {
    if (at(row, column)) return;
    // A line end on row 24 would scroll.
    const bool next_row = cursor_.known && row == cursor_.row + 1 && cursor_.row < kScrollingRows;
    // Lengths first, so that only the shortest way is ever built: a frame
    // weighs a move for every stretch of changed cells.
    Way shortest{Way::kPosition, "", 1, position_length(row, column)};
    // Each cell written again takes a byte at the least.
    const auto consider_rewrite = [&](std::string_view start, int first_column) {
      const int start_length = static_cast<int>(start.size());
      if (start_length + column - first_column >= shortest.length) return;
      const int rewrite = rewritten_length(row, first_column, column);
      if (rewrite >= 0) shortest = std::min(shortest, Way{Way::kRewrite, start, first_column, start_length + rewrite});
    };
    const auto consider_along = [&](std::string_view start, int first_column) {
      const int columns = column - first_column;
      shortest = std::min(
          shortest, Way{Way::kForward, start, first_column, static_cast<int>(start.size()) + forward_length(columns)});
      consider_rewrite(start, first_column);
    };
    // The next character wraps to column 1 by itself; from there only
    // characters carry the cursor on (ESC [ C would move along this row).
    if (to_write && next_row && cursor_.wrap_pending) consider_rewrite("", 1);
    if (cursor_.known && cursor_.row == row) {
      if (!cursor_.wrap_pending && column > cursor_.column) consider_along("", cursor_.column);
      consider_along("\r", 1);
    }
    if (next_row) consider_along("\r\n", 1);
    Sequence move;
    if (shortest.kind == Way::kPosition) {
      move.add_cursor_position(row, column);
    } else {
      move.add(shortest.start);
      if (shortest.kind == Way::kForward) move.add_cursor_forward(column - shortest.first_column);
    }
    bytes_ += move.text();
    if (shortest.kind == Way::kRewrite) write_again(row, shortest.first_column, column);
    // From a pending wrap with nothing sent, the next character wraps to column 1.
    cursor_ = TerminalCursor{row, column, false, true};
  }

  // One way to a cell: its kind, what starts it (nothing, CR or CR LF),
  // the column it goes on from, and its length.
  struct Way {
    enum Kind { kPosition, kForward, kRewrite } kind;
    std::string_view start;
    int first_column;
    int length;
    bool operator<(const Way& other) const { return length < other.length; }
  };

  // The length of the cells of `row` from `first` up to `end` written again
  // in the colours in force, or -1 where one has colours of its own.
  int rewritten_length(int row, int first, int end) const {
    if (end - first > kLongestRewrite) return -1;
    int length = 0;
    for (int column = first; column < end; ++column) {
      const ScreenGrid::Cell& cell = to_.cell(row, column);
      if (cell.foreground != colours_.foreground || cell.background != colours_.background) return -1;
      length += is_plain(cell.character) ? 1 : static_cast<int>(glyphs().of(cell.character).size());
    }
    return length;
  }

  void append_glyph(char32_t character) {
    if (is_plain(character)) {
      bytes_ += static_cast<char>(character);
    } else {
      bytes_ += glyphs().of(character);
    }
  }

  Glyphs& glyphs() const {
    if (glyphs_ == nullptr) glyphs_ = &glyphs_for(charset_.utf8());
    return *glyphs_;
  }

  const ScreenGrid& to_;
  const TerminalCharset& charset_;
  mutable Glyphs* glyphs_ = nullptr;  // once a character beyond printable ASCII is met
  std::string bytes_;
  FrameLeft left_;
  TerminalCursor cursor_;
  TerminalColours colours_;
};

}  // namespace

void append_number(std::string& out, int n) {
  if (n >= 10) out += static_cast<char>('0' + n / 10);
  out += static_cast<char>('0' + n % 10);
}

bool TerminalCharset::utf8() const {
  if (!known_) {
    utf8_ = locale_is_utf8();
    known_ = true;
  }
  return utf8_;
}

void append_screen_text(std::string& out, std::string_view text, const TerminalCharset& charset) {
  if (all_plain(text)) {
    out += text;
  } else {
    out += cp437_to_screen(text, charset.utf8());
  }
}

std::string colour_change(const TerminalColours& from, const TerminalColours& to) {
  if (from == to) return "";
  if (to.foreground == kTerminalOwnColour && to.background == kTerminalOwnColour) return "\x1b[0m";
  if (from.foreground == kUnknownColour || from.background == kUnknownColour) {
    // What a child program left set may hold reverse, bold, underline or
    // blink as well, which only SGR 0 puts back.
    std::string sequence = "\x1b[0";
    if (to.foreground != kTerminalOwnColour) sequence += ';' + std::to_string(foreground_code(to.foreground));
    if (to.background != kTerminalOwnColour) sequence += ';' + std::to_string(background_code(to.background));
    return sequence + 'm';
  }
  if (from.background == to.background) return "\x1b[" + std::to_string(foreground_code(to.foreground)) + 'm';
  if (from.foreground == to.foreground) return "\x1b[" + std::to_string(background_code(to.background)) + 'm';
  return "\x1b[" + std::to_string(foreground_code(to.foreground)) + ';' +
         std::to_string(background_code(to.background)) + 'm';
}

void take_what_frame_left(const FrameLeft& left, const ScreenGrid& from, ScreenGrid& to) {
  for (const FrameLeft::Run& run : left.as_before) to.copy_cells(from, run.row, run.first, run.end);
  for (const FrameLeft::Written& written : left.written_again) {
    const FrameLeft::Run& cells = written.cells;
    for (int column = cells.first; column < cells.end; ++column)
      to.set_cell(cells.row, column,
                  ScreenGrid::Cell{to.cell(cells.row, column).character,
                                   static_cast<ScreenGrid::Colour>(written.colours.foreground),
                                   static_cast<ScreenGrid::Colour>(written.colours.background)});
  }
}

std::optional<Frame> compose_frame(const TerminalState& from, const ScreenGrid& to,
                                   const TerminalColours& colours_after, const TerminalCharset& charset) {
  for (int column = 1; column <= kScreenColumns; ++column)
    if (!(from.cells.cell(kScreenRows, column) == to.cell(kScreenRows, column))) return std::nullopt;
  FrameWriter frame(from, to, charset);
  for (int row = 1; row <= kScrollingRows; ++row) {
    const ScreenGrid::Cell* shown = from.cells.row(row).data();
    const ScreenGrid::Cell* const wanted = to.row(row).data();
    // A row the same to the byte (one copied and not drawn on since) is
    // passed over whole; otherwise cell by cell, as padding may differ.
    if (std::memcmp(shown, wanted, sizeof(ScreenGrid::Row)) == 0) continue;
    const ScreenGrid::Cell* const row_end = wanted + kScreenColumns;
    // The cell under the cursor counts in full; elsewhere a blank whose
    // foreground alone differs looks as it should.
    const ScreenGrid::Cell* const exact =
        !to.wrap_pending() && to.cursor_row() == row ? wanted + to.cursor_column() - 1 : nullptr;
    const auto to_draw = [exact](const ScreenGrid::Cell* cell, const ScreenGrid::Cell* shown_cell) {
      if (*cell == *shown_cell) return false;
      const bool only_its_foreground =
          is_blank(cell->character) && is_blank(shown_cell->character) && cell->background == shown_cell->background;
      return !only_its_foreground || cell == exact;
    };
    // Stretch by stretch of the cells that must change. Where cells passed
    // over before one hold a blank left as it was, they are noted.
    const ScreenGrid::Cell* kept_from = nullptr;
    const auto column_of = [wanted](const ScreenGrid::Cell* cell) { return static_cast<int>(cell - wanted) + 1; };
    for (const ScreenGrid::Cell* cell = wanted; cell != row_end;) {
      if (!to_draw(cell, shown)) {
        if (kept_from == nullptr && !(*cell == *shown)) kept_from = cell;
        ++cell;
        ++shown;
        continue;
      }
      if (kept_from != nullptr) frame.keep_as_before(row, column_of(kept_from), column_of(cell));
      kept_from = nullptr;
      const ScreenGrid::Cell* const first = cell;
      for (;;) {
        do {
          ++cell;
          ++shown;
        } while (cell != row_end && to_draw(cell, shown));
        // A gap of up to three plain cells in the colours of the last one
        // drawn goes with the stretch: written again, they cost a byte each,
        // less than any move over them, and as much as move_to's way of it.
        int gap = 0;
        while (gap < kLongestRewrite && cell + gap != row_end && !to_draw(cell + gap, shown + gap) &&
               is_plain(cell[gap].character) && cell[gap].foreground == cell[-1].foreground &&
               cell[gap].background == cell[-1].background)
          ++gap;
        if (gap == 0 || cell + gap == row_end || !to_draw(cell + gap, shown + gap)) break;
        cell += gap;
        shown += gap;
      }
      frame.draw(row, column_of(first), column_of(cell));
    }
    if (kept_from != nullptr) frame.keep_as_before(row, column_of(kept_from), kScreenColumns + 1);
  }
  frame.place_cursor(to);
  frame.colour(colours_after);
  return frame.take();
}

}  // namespace karvent
