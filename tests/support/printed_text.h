// SPDX-License-Identifier: MIT
// Texts as a failure message shows them: the parameters of a table's cases
// and the bytes of files, readable whatever bytes they hold.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace karvent {

// The bytes in double quotes: the printable ASCII as it is, every other
// byte (code page 437 letters, control characters, the zero bytes of a file
// lengthened by a write past its end) as an escape.
inline std::string quoted_text(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte == 0) {
      text += "\\0";
    } else if (byte < 0x20 || byte >= 0x7f) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    } else {
      text += c;
    }
  }
  return text + "\"";
}

inline std::string quoted_text(char c) { return quoted_text(std::string_view(&c, 1)); }

// Typed replies and other lists of texts: {"12", "Y"}.
template <typename Texts>
std::string quoted_texts(const Texts& texts) {
  std::string list = "{";
  for (const auto& text : texts) {
    if (list.size() > 1) list += ", ";
    list += quoted_text(text);
  }
  return list + "}";
}

// A case's name made fit for a test's name, which gtest allows only letters,
// digits and underscores: "E asks again for 1000" becomes EAsksAgainFor1000.
inline std::string test_name_of(std::string_view name) {
  std::string result;
  bool word_start = true;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      result += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      word_start = false;
    } else {
      word_start = true;
    }
  }
  return result;
}

}  // namespace karvent
