// SPDX-License-Identifier: MIT
// The entry texts of a catalogue written under DOS are in code page 437;
// on Linux they are read as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace karvent {

enum class TextKind {
  kCodePage,  // to be converted
  kUtf8,      // valid UTF-8 already, plain ASCII included: left alone
  kNotText,   // holds a zero byte, as no text does (a file imported with I): left alone
};

TextKind kind_of_text(std::string_view bytes);

// The UTF-8 of a code page 437 text: only the bytes 0x80 to 0xFF change;
// every other byte, the control bytes (CR LF, TAB, the end-of-file 0x1A)
// among them, stays as it is.
std::string utf8_of_code_page_text(std::string_view bytes);

}  // namespace karvent
