// SPDX-License-Identifier: MIT
// Any bytes a description or a reply may hold, on their way to the screen:
// no control byte may reach the terminal raw, every byte is one character
// cell, and the real terminal console sends nothing but the sequences it
// means to, as a VT terminal reading the stream sees it; and the same bytes
// as a line of F's, in UTF-8.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "fuzz_check.h"
#include "screen/terminal_console.h"
#include "support/screen_model.h"
#include "support/vt_screen.h"

namespace karvent {
namespace {

size_t code_points(std::string_view utf8) {
  size_t count = 0;
  for (const char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

bool holds_control_byte(std::string_view shown) {
  for (const char c : shown) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

void check_conversions(std::string_view text) {
  const std::string shown = cp437_to_screen(text, true);
  FUZZ_REQUIRE(is_valid_utf8(shown));
  FUZZ_REQUIRE(!holds_control_byte(shown));
  FUZZ_REQUIRE(code_points(shown) == text.size());
  const std::string plain = cp437_to_screen(text, false);
  FUZZ_REQUIRE(plain.size() == text.size());
  for (const char c : plain) FUZZ_REQUIRE(c >= 0x20 && c < 0x7f);
  FUZZ_REQUIRE(utf8_to_cp437(cp437_to_utf8(text)) == std::string(text));
}

// What the real terminal console sends for `drawing`.
std::string sent_for(const std::function<void(TerminalConsole&)>& drawing) {
  int out[2];
  FUZZ_REQUIRE(::pipe2(out, O_CLOEXEC | O_NONBLOCK) == 0);
  const int no_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  std::string sent;
  {
    TerminalConsole console(no_input, out[1]);
    drawing(console);
    console.flush();
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) sent.append(buffer, static_cast<size_t>(n));
  }
  ::close(no_input);
  ::close(out[0]);
  ::close(out[1]);
  return sent;
}

// The console prints the text from a position the first two bytes choose.
void check_console(std::string_view input) {
  if (input.size() < 2) return;
  const int row = 1 + static_cast<unsigned char>(input[0]) % kScrollingRows;
  const int column = 1 + static_cast<unsigned char>(input[1]) % kScreenColumns;
  const std::string_view text = input.substr(2);
  const std::string sent = sent_for([&](TerminalConsole& console) {
    console.set_colour(14, 1);
    console.locate(row, column);
    console.print(text);
  });
  VtScreen vt;
  vt.feed(sent);
  FUZZ_REQUIRE(vt.unknown_sequences().empty());
  // Without scrolling (the text stays above row 25) every byte is one cell.
  const size_t cells = (row - 1) * kScreenColumns + (column - 1) + text.size();
  if (!text.empty() && cells <= static_cast<size_t>(kScrollingRows) * kScreenColumns) {
    const size_t last = cells - 1;
    FUZZ_REQUIRE(vt.cursor_row() == static_cast<int>(last / kScreenColumns) + 1);
    FUZZ_REQUIRE(vt.cell(vt.cursor_row(), static_cast<int>(last % kScreenColumns) + 1).glyph ==
                 cp437_to_screen(text.substr(text.size() - 1), true));
  }
}

// F's lines: the same bytes as UTF-8 in their own letters. The terminal
// is sent no control and nothing of no column of its own (the VT terminal
// would record it), and shows each letter where the screen model puts it,
// the cursor too.
void check_console_in_letters(std::string_view input) {
  if (input.size() < 2) return;
  const int row = 1 + static_cast<unsigned char>(input[0]) % kScrollingRows;
  const int column = 1 + static_cast<unsigned char>(input[1]) % kScreenColumns;
  const std::string_view text = input.substr(2);
  const std::string sent = sent_for([&](TerminalConsole& console) {
    console.clear();
    console.locate(row, column);
    console.print_utf8(text);
  });
  ScreenModel model;
  model.locate(row, column);
  model.print_utf8(text);
  VtScreen vt;
  vt.feed("\x1b[1;24r");
  vt.feed(sent);
  FUZZ_REQUIRE(vt.unknown_sequences().empty());
  for (int r = 1; r <= kScrollingRows; ++r) {
    std::string shown = vt.row_text(r);
    shown.erase(shown.find_last_not_of(' ') + 1);
    FUZZ_REQUIRE(shown == model.row_shown(r));
  }
  FUZZ_REQUIRE(vt.cursor_row() == model.cursor_row() && vt.cursor_column() == model.cursor_column());
}

}  // namespace
}  // namespace karvent

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  karvent::check_conversions(input);
  karvent::check_console(input);
  karvent::check_console_in_letters(input);
  return 0;
}
