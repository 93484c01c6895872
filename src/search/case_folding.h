// SPDX-License-Identifier: MIT
// Letter case for finding a word in the texts: Unicode's simple case
// folding, which maps every character to one character, so a folded text
// has the lines and the characters of the text it came from.
#pragma once

#include <string>
#include <string_view>

namespace karvent {

// The simple case folding of one code point (itself where it has none).
char32_t folded_code_point(char32_t cp);

// `text` folded into `out` (whose old content is dropped). False, `out`
// then unusable, where `text` is not valid UTF-8.
bool fold_utf8(std::string_view text, std::string& out);

// Bytes as UTF-8: unchanged where they are valid UTF-8, else read as code
// page 437, as a text written on a PC is.
std::string as_utf8(std::string_view bytes);

}  // namespace karvent
