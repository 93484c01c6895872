// SPDX-License-Identifier: MIT
#include "base/shown_letters.h"

#include <locale.h>
#include <wchar.h>

#include "base/cp437.h"

namespace karvent {
namespace {

bool is_bidi_control(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// The columns a terminal gives a character, as the C library's Unicode
// tables tell, whatever the program's own locale: 0 or less for one it
// shows in no column of its own (or does not know).
int columns_of(char32_t cp) {
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // Without a UTF-8 locale to ask, only the code page's own characters are
  // known to take one column.
  if (utf8 == static_cast<locale_t>(nullptr)) return 0;
  const locale_t before = ::uselocale(utf8);
  const int columns = ::wcwidth(static_cast<wchar_t>(cp));
  ::uselocale(before);
  return columns;
}

ShownLetter shown(char32_t cp) {
  constexpr ShownLetter kNotShown{'?', 1};
  if (cp < 0x80) return {cp, 1};
  if (cp < 0xA0 || cp > 0x10FFFF || is_bidi_control(cp)) return kNotShown;  // a malformed byte too
  if (cp437_of(cp)) return {cp, 1};
  const int columns = columns_of(cp);
  if (columns == 1 || columns == 2) return {cp, columns};
  return kNotShown;
}

}  // namespace

std::vector<ShownLetter> shown_letters(std::string_view utf8) {
  std::vector<ShownLetter> letters;
  letters.reserve(utf8.size());
  for_each_code_point(utf8, [&](char32_t cp) {
    letters.push_back(shown(cp));
    return true;
  });
  return letters;
}

size_t shown_width(std::string_view utf8) {
  size_t columns = 0;
  for (const ShownLetter& letter : shown_letters(utf8)) columns += static_cast<size_t>(letter.columns);
  return columns;
}

}  // namespace karvent
