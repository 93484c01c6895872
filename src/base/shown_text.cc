// SPDX-License-Identifier: MIT
#include "base/shown_text.h"

namespace karvent {
namespace {

// The length of the printable UTF-8 character at `at`: no C1 control, no
// overlong form, no surrogate; 0 where there is none.
std::size_t printable_length(std::string_view text, std::size_t at) {
  // Past the end this gives 0, which is no continuation byte, so a character cut off by the end of
  // the text fails the tests below without a length check.
  const auto byte = [&](std::size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0; };
  const auto continuation = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
  const unsigned char lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  // Leads C0 and C1 could only begin overlong forms. C2 followed by 80 to 9F is a C1 control.
  if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) return lead == 0xC2 && byte(1) < 0xA0 ? 0 : 2;
  if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
    // E0 below A0 is overlong, and ED from A0 up encodes a surrogate.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0)) return 0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
    // F0 below 90 is overlong, and F4 from 90 up lies beyond U+10FFFF.
    if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90)) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

std::string shown_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = printable_length(text, at);
    if (length > 0) {
      shown.append(text, at, length);
      at += length;
      continue;
    }
    // Only one byte is consumed, so a good character right after a bad lead byte is still shown.
    const unsigned char c = static_cast<unsigned char>(text[at++]);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      shown += "\\x";
      // High half first: byte 0x1B gives 1 and then 11, written \x1b.
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    }
  }
  return shown;
}

}  // namespace karvent
