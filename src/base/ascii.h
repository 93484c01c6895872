// SPDX-License-Identifier: MIT
// Letter case the DOS way: only the letters a to z have another case, so
// that no byte of code page 437 or of UTF-8 above them is ever changed.
#pragma once

#include <string>

namespace karvent {

constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string upper_cased(std::string text) {
  for (char& c : text) c = ascii_upper(c);
  return text;
}

}  // namespace karvent
