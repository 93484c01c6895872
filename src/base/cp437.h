// SPDX-License-Identifier: MIT
// The PC character set (code page 437) inside, UTF-8 outside.
//
// Every text the catalogue holds (descriptions, replies, configuration lines)
// is kept in code page 437, one byte a character, as the index file stores it.
// These functions are the only crossing points to the UTF-8 world: the
// terminal, the file system and the command interpreter.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace karvent {

// For paths and command texts: bytes below 0x80 pass unchanged, the upper
// half becomes the UTF-8 of its code page 437 character.
std::string cp437_to_utf8(std::string_view text);

// For the screen: as cp437_to_utf8, but a zero byte becomes a blank and every
// other control byte (0x01 to 0x1F, 0x7F) its code page 437 glyph, so no
// control byte of a description ever reaches the terminal raw. With
// utf8_terminal false, bytes above 0x7F (and the glyphs) show as "?".
std::string cp437_to_screen(std::string_view text, bool utf8_terminal);

// Typed or read UTF-8 back into code page 437: a character the code page lacks
// becomes "?", and so does each byte of a malformed sequence.
std::string utf8_to_cp437(std::string_view text);

bool is_valid_utf8(std::string_view text);

// The characters (code points) of valid UTF-8 text: its bytes but those
// that go on a sequence.
size_t code_points_in(std::string_view utf8);

// One UTF-8 sequence at text[pos], its code point into `code_point`: its
// length, or 0 where the bytes there are not a well-formed sequence. ASCII
// is taken in line: the configuration, every reply and most texts are all
// ASCII.
size_t decode_utf8_sequence(std::string_view text, size_t pos, char32_t& code_point);
inline size_t decode_utf8(std::string_view text, size_t pos, char32_t& code_point) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead >= 0x80) return decode_utf8_sequence(text, pos, code_point);
  code_point = lead;
  return 1;
}
void append_utf8_sequence(std::string& out, char32_t code_point);
inline void append_utf8(std::string& out, char32_t code_point) {
  if (code_point >= 0x80) return append_utf8_sequence(out, code_point);
  out += static_cast<char>(code_point);
}

// What for_each_code_point passes for a byte that starts no well-formed
// sequence.
constexpr char32_t kMalformedByte = 0xFFFFFFFF;

// Calls `each` with every character of the UTF-8 text in turn, each byte
// of a malformed sequence as kMalformedByte, until `each` gives false;
// false where it did.
template <typename Each>
bool for_each_code_point(std::string_view text, Each each) {
  for (size_t pos = 0; pos < text.size();) {
    char32_t code_point = 0;
    const size_t length = decode_utf8(text, pos, code_point);
    pos += length == 0 ? 1 : length;
    if (!each(length == 0 ? kMalformedByte : code_point)) return false;
  }
  return true;
}

// The code page 437 byte of a character, a control glyph's included (the
// smiley is 0x01); nothing for a character the code page lacks.
std::optional<char> cp437_above_ascii(char32_t code_point);
inline std::optional<char> cp437_of(char32_t code_point) {
  if (code_point >= 0x80) return cp437_above_ascii(code_point);
  return static_cast<char>(code_point);
}

// Every character of the UTF-8 text is one code page 437 holds.
bool holds_only_cp437(std::string_view utf8);

// For a description typed in UTF-8: as utf8_to_cp437, but a letter the
// code page lacks becomes its nearest where it has one (’ ', – -, … ...,
// œ oe, € EUR, À A, a combining accent nothing), else "?". `changed` says
// whether any character was not kept as it was.
std::string utf8_to_cp437_nearest(std::string_view text, bool& changed);

}  // namespace karvent
