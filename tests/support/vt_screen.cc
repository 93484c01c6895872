// SPDX-License-Identifier: MIT
#include "support/vt_screen.h"

#include <algorithm>
#include <cctype>

#include "base/shown_letters.h"

namespace karvent {
namespace {

// "1;;24" gives 1, 0, 24 (the feed passes only digits and semicolons).
std::vector<int> numbers_of(std::string_view parameters) {
  std::vector<int> numbers;
  if (parameters.empty()) return numbers;
  // There is one number more than there are semicolons, so the first is begun here and each
  // semicolon begins another.
  numbers.push_back(0);
  for (const char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (numbers.back() < 100000) {
      // The limit stops a number at six digits, so it cannot overflow; further digits are dropped.
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

// A number left out and a 0 both give the default, so ESC [ H, ESC [ 0 H and ESC [ 1 H mean the
// same.
int nth(const std::vector<int>& numbers, size_t n, int otherwise) {
  return n < numbers.size() && numbers[n] != 0 ? numbers[n] : otherwise;
}

// A stray continuation byte (0x80 to 0xBF) counts as one byte, so the feed still moves on past it.
size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

VtScreen::VtScreen() = default;

void VtScreen::scribble(const Cell& cell) {
  for (auto& row : cells_) row.fill(cell);
}

// The second half of a wide character has an empty glyph and adds nothing. Rows count from 1, and
// at() throws for one off the screen.
std::string VtScreen::row_text(int row) const {
  std::string text;
  for (const Cell& cell : cells_.at(row - 1)) text += cell.glyph;
  return text;
}

// Takes the bytes one sequence or character at a time, acting on those it knows and listing the
// others in unknown_. Nothing is carried over between calls, so a sequence or character must not
// be split across two feeds.
void VtScreen::feed(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      const bool is_private = i + 2 < bytes.size() && bytes[i + 2] == '?';
      const size_t start = i + (is_private ? 3 : 2);
      size_t end = start;
      while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) ++end;
      // The bytes ended before the final letter came: what there is of the sequence is recorded,
      // and the next feed does not resume it.
      if (end == bytes.size()) {
        unknown_.emplace_back(bytes.substr(i));
        return;
      }
      if (is_private) {
        private_mode(bytes.substr(start, end - start), bytes[end]);
      } else {
        control_sequence(bytes.substr(start, end - start), bytes[end]);
      }
      i = end + 1;
    } else if (byte == 0x1b && i + 1 < bytes.size() && (bytes[i + 1] == '7' || bytes[i + 1] == '8')) {
      // ESC 7 saves the position and origin mode, and ESC 8 puts them back. The colours stay as
      // they are, and a pending wrap is dropped.
      if (bytes[i + 1] == '7') {
        saved_row_ = row_;
        saved_column_ = column_;
        saved_origin_ = origin_;
      } else {
        row_ = saved_row_;
        column_ = saved_column_;
        origin_ = saved_origin_;
        pending_wrap_ = false;
      }
      i += 2;
    } else if (byte == 0x1b && i + 1 < bytes.size() && (bytes[i + 1] == '=' || bytes[i + 1] == '>')) {
      application_keypad_ = bytes[i + 1] == '=';
      i += 2;
    } else if (byte == '\r') {
      column_ = 1;
      pending_wrap_ = false;
      ++i;
    } else if (byte == '\n') {
      // LF keeps the column; only CR goes back to column 1.
      line_feed();
      ++i;
    } else if (byte < 0x20 || byte == 0x7f) {
      // A tab, a backspace or an ESC that starts no known sequence ends up here. Only that one
      // byte is taken, and what follows it is read as text.
      unknown_.push_back(std::string(1, static_cast<char>(byte)));
      ++i;
    } else {
      const size_t length = std::min(utf8_length(byte), bytes.size() - i);
      const std::string glyph(bytes.substr(i, length));
      i += length;
      // A C1 control acts as ESC does on a UTF-8 terminal, and a character
      // of no column of its own goes onto the cell before: the console
      // must send neither.
      const std::vector<ShownLetter> letters = shown_letters(glyph);
      // A "?" that came back for some other glyph stands for a character that shown_letters would
      // not show; a real question mark is let through.
      if (glyph != "?" && letters.size() == 1 && letters[0].code_point == '?') {
        unknown_.push_back(glyph);
      } else {
        put(glyph, letters.size() == 1 ? letters[0].columns : 1);
      }
    }
  }
}

void VtScreen::control_sequence(std::string_view parameters, char final) {
  const std::vector<int> numbers = numbers_of(parameters);
  switch (final) {
    case 'H':
      if (origin_) {
        // In origin mode rows count from the top of the scrolling region and cannot leave it: with
        // a region from row 5 to 20, ESC [ 3 H goes to row 7.
        row_ = std::clamp(top_ - 1 + nth(numbers, 0, 1), top_, bottom_);
      } else {
        row_ = std::clamp(nth(numbers, 0, 1), 1, 25);
      }
      column_ = std::clamp(nth(numbers, 1, 1), 1, 80);
      pending_wrap_ = false;
      break;
    case 'C':
      // Moving right stops at column 80 and never wraps.
      column_ = std::min(80, column_ + std::max(1, nth(numbers, 0, 1)));
      pending_wrap_ = false;
      break;
    case 'h':
    case 'l':
      // Of these modes only insert mode is modelled; the text must be exactly "4", so a list of
      // modes is recorded as unknown.
      if (parameters != "4") {
        unknown_.push_back(std::string(parameters) + final);
        break;
      }
      insert_ = final == 'h';
      break;
    case 'J':
      if (nth(numbers, 0, 0) != 2) {
        unknown_.push_back("J" + std::string(parameters));
        break;
      }
      // The cursor stays where it is, and the blanks take the background in force, not the
      // terminal's own.
      for (auto& row : cells_) row.fill(Cell{" ", kOwn, background_});
      break;
    case 'm':
      select_graphic_rendition(parameters);
      break;
    case 'r':
      top_ = nth(numbers, 0, 1);
      bottom_ = nth(numbers, 1, 25);
      // Comes after the region is set, since home goes to its top row in origin mode.
      home();
      break;
    default:
      unknown_.push_back(std::string(parameters) + final);
  }
}

void VtScreen::private_mode(std::string_view parameters, char final) {
  if (final != 'h' && final != 'l') {
    unknown_.push_back("?" + std::string(parameters) + final);
    return;
  }
  // Each number in a list is switched by itself, so ESC [ ? 1000 ; 1006 h sets both modes.
  for (const int number : numbers_of(parameters)) {
    if (number == 1049) {
      alternate_screen(final == 'h');
    } else {
      set_mode(number, final == 'h');
    }
  }
}

void VtScreen::set_mode(int number, bool on) {
  switch (number) {
    case 1:
      application_cursor_keys_ = on;
      return;
    case 6:
      origin_ = on;
      // The new origin mode must be in place first, because it decides which row home means.
      home();
      return;
    case 7:
      autowrap_ = on;
      if (!on) pending_wrap_ = false;
      return;
    case 25:
      cursor_visible_ = on;
      return;
    case 1000:
    case 1002:
    case 1003:
    case 1005:
    case 1006:
    case 1015: {
      // The list is kept in order and without repeats, so setting a mode twice adds it once, and
      // the order of setting does not show.
      const auto at = std::lower_bound(mouse_modes_.begin(), mouse_modes_.end(), number);
      const bool set = at != mouse_modes_.end() && *at == number;
      if (on && !set) mouse_modes_.insert(at, number);
      if (!on && set) mouse_modes_.erase(at);
      return;
    }
    case 2004:
      bracketed_paste_ = on;
      return;
    default:
      unknown_.push_back("?" + std::to_string(number) + (on ? "h" : "l"));
  }
}

std::vector<int> VtScreen::mouse_modes() const { return mouse_modes_; }

// Autowrap and the visible cursor are the two that start switched on. The alternate screen and the
// scrolling region are not looked at.
bool VtScreen::modes_as_at_start() const {
  return !application_cursor_keys_ && !origin_ && autowrap_ && cursor_visible_ && !bracketed_paste_ && !insert_ &&
         !application_keypad_ && mouse_modes_.empty();
}

void VtScreen::home() {
  row_ = origin_ ? top_ : 1;
  column_ = 1;
  pending_wrap_ = false;
}

void VtScreen::alternate_screen(bool enter) {
  // Without this a second enter would swap the normal screen back in and blank it.
  if (enter == alternate_) return;
  // After the swap cells_ is the screen being switched to, so the fill below touches only the
  // alternate one, while the normal cells wait in other_screen_.
  std::swap(cells_, other_screen_);
  alternate_ = enter;
  pending_wrap_ = false;
  if (enter) {
    normal_row_ = row_;
    normal_column_ = column_;
    normal_foreground_ = foreground_;
    normal_background_ = background_;
    normal_attributes_ = attributes_;
    for (auto& row : cells_) row.fill(Cell{" ", kOwn, background_});
  } else {
    row_ = normal_row_;
    column_ = normal_column_;
    foreground_ = normal_foreground_;
    background_ = normal_background_;
    attributes_ = normal_attributes_;
  }
}

void VtScreen::select_graphic_rendition(std::string_view parameters) {
  std::vector<int> numbers = numbers_of(parameters);
  // ESC [ m means the same as ESC [ 0 m.
  if (numbers.empty()) numbers.push_back(0);
  for (const int n : numbers) {
    if (n == 0) {
      foreground_ = background_ = kOwn;
      attributes_ = 0;
    } else if (n >= 1 && n <= 9 && n != 6) {
      // Attribute n is bit n: underline, 4, sets 16.
      attributes_ |= 1 << n;
    } else if (n == 22) {
      attributes_ &= ~(1 << 1 | 1 << 2);  // neither bold nor faint
    } else if (n >= 23 && n <= 29 && n != 26) {
      // The code that ends an attribute is 20 more than the one that sets it, so 24 clears bit 4.
      attributes_ &= ~(1 << (n - 20));
    } else if (n == 39) {
      foreground_ = kOwn;
    } else if (n == 49) {
      background_ = kOwn;
    } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
      foreground_ = n;
    } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
      background_ = n;
    } else {
      // Longer colour forms are not read as a whole: in 38;5;196 the 38 and the 196 are recorded
      // here, but the 5 sets an attribute.
      unknown_.push_back("m" + std::to_string(n));
    }
  }
}

void VtScreen::line_feed() {
  pending_wrap_ = false;
  if (row_ == bottom_) {
    // cells_ counts from 0 and row from 1, so this copies the row below into each one. Going
    // downwards, every row is read before it is overwritten.
    for (int row = top_; row < bottom_; ++row) cells_[row - 1] = cells_[row];
    cells_[bottom_ - 1].fill(Cell{" ", kOwn, background_});
  } else if (row_ < 25) {
    ++row_;
  }
}

// As xterm: a wide character takes its cell and the next (whose glyph is
// empty), and wraps first where it would cross column 80; writing over
// either half of one blanks the other.
void VtScreen::put(std::string glyph, int columns) {
  // A character in column 80 leaves the cursor there, waiting; the wrap happens only when another
  // one comes, so a full row does not scroll the screen by itself.
  if (pending_wrap_ || (columns == 2 && column_ == 80 && autowrap_)) {
    column_ = 1;
    pending_wrap_ = false;
    line_feed();
  }
  // Taken after the wrap, which may have changed row_.
  auto& row = cells_[row_ - 1];
  // Shifts the rest of the row one cell to the right, and the last cell falls off. The ranges
  // overlap, so it must move from the end.
  if (insert_) std::move_backward(row.begin() + (column_ - 1), row.end() - 1, row.end());
  // The last column the character covers, counted from 1, so row[last] is the cell just after it:
  // a wide one at column 10 gives 11.
  const int last = std::min(column_ + columns - 1, 80);
  // An empty glyph marks the second half of a wide character, so its first half, one cell to the
  // left, is blanked. This must be done before the cell is overwritten.
  if (row[column_ - 1].glyph.empty() && column_ > 1) row[column_ - 2].glyph = " ";
  if (last < 80 && row[last].glyph.empty()) row[last].glyph = " ";
  row[column_ - 1] = Cell{std::move(glyph), foreground_, background_, attributes_};
  if (last > column_) row[last - 1] = Cell{"", foreground_, background_, attributes_};
  // With autowrap off neither branch runs at the right edge, and column_ stays where the character
  // began.
  if (last < 80) {
    column_ = last + 1;
  } else if (autowrap_) {
    column_ = 80;
    pending_wrap_ = true;
  }
}

namespace {
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // blue before red, as ANSI has red first
}

// Colours 8 to 15 are the bright ones, and pc & 7 drops that bit: 12 gives 90 + 1 = 91. A negative
// colour is the terminal's own.
int ansi_foreground(int pc) { return pc < 0 ? VtScreen::kOwn : (pc < 8 ? 30 : 90) + kAnsiOfPc[pc & 7]; }
int ansi_background(int pc) { return pc < 0 ? VtScreen::kOwn : (pc < 8 ? 40 : 100) + kAnsiOfPc[pc & 7]; }

// The way back, for foregrounds and backgrounds alike: 94 is bright with index 4, which stands at
// place 1 in the table, so it gives 9.
int pc_of_ansi(int ansi) {
  if (ansi == VtScreen::kOwn) return -1;
  const int bright = ansi >= 90 ? 8 : 0;
  const int index = ansi % 10;  // 30-37, 40-47, 90-97 and 100-107 alike
  for (int pc = 0; pc < 8; ++pc)
    if (kAnsiOfPc[pc] == index) return bright + pc;
  return -1;
}

bool looks_alike(const VtScreen::Cell& a, const VtScreen::Cell& b) {
  // A plain blank shows only its background. With attributes such as underline or inverse a blank
  // can look different, so then everything is compared.
  if (a.glyph == " " && b.glyph == " " && a.attributes == 0 && b.attributes == 0) return a.background == b.background;
  return a == b;
}

std::string described(const VtScreen::Cell& cell) {
  return "\"" + cell.glyph + "\" " + std::to_string(cell.foreground) + " on " + std::to_string(cell.background) +
         (cell.attributes != 0 ? " with attributes " + std::to_string(cell.attributes) : "");
}

// Gives the first difference found: cells row by row, then the cursor, the attributes and the
// colours in force. An empty string means there is none.
std::string difference_in_look(const VtScreen& shown, const VtScreen& expected) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const VtScreen::Cell& cell = shown.cell(row, column);
      const VtScreen::Cell& wanted = expected.cell(row, column);
      if (!looks_alike(cell, wanted))
        return "row " + std::to_string(row) + ", column " + std::to_string(column) + " shows " + described(cell) +
               " for " + described(wanted);
    }
  }
  // A pending wrap is part of the comparison, since two cursors at column 80 may put the next
  // character on different rows.
  const auto cursor = [](const VtScreen& vt) {
    return std::to_string(vt.cursor_row()) + "," + std::to_string(vt.cursor_column()) +
           (vt.wrap_pending() ? " waiting to wrap" : "");
  };
  if (cursor(shown) != cursor(expected)) return "the cursor is at " + cursor(shown) + " for " + cursor(expected);
  if (shown.attributes() != expected.attributes())
    return "the attributes in force are " + std::to_string(shown.attributes()) + " for " +
           std::to_string(expected.attributes());
  if (shown.foreground() != expected.foreground() || shown.background() != expected.background())
    return "the colours in force are " + std::to_string(shown.foreground()) + " on " +
           std::to_string(shown.background()) + " for " + std::to_string(expected.foreground()) + " on " +
           std::to_string(expected.background());
  return "";
}

}  // namespace karvent
