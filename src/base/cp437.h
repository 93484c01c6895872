// SPDX-License-Identifier: MIT
// The PC character set (code page 437) inside, UTF-8 outside.
//
// Every text the catalogue holds (descriptions, replies, configuration lines)
// is kept in code page 437, one byte a character, as the index file stores it.
// These functions are the only crossing points to the UTF-8 world: the
// terminal, the file system and the command interpreter.
#pragma once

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

}  // namespace karvent
