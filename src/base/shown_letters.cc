// SPDX-License-Identifier: MIT
#include "base/shown_letters.h"

#include <dlfcn.h>
#include <locale.h>
#include <wchar.h>

#include "base/cp437.h"

namespace karvent {
namespace {

bool is_bidi_control(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// The C library's functions that tell a character's columns, looked up
// when a letter beyond the code page is first shown: bound as the program
// starts, as every function it calls is (-z now), they would cost each
// start more than a screen of them costs to show.
struct WidthFunctions {
  decltype(&::newlocale) newlocale = nullptr;
  decltype(&::uselocale) uselocale = nullptr;
  decltype(&::wcwidth) wcwidth = nullptr;
  locale_t utf8 = static_cast<locale_t>(nullptr);
};

template <typename Function>
bool bind(const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
  return function != nullptr;
}

// All of them with the UTF-8 locale, or none: utf8 then stays null.
WidthFunctions bound_width_functions() {
  WidthFunctions found;
  if (!bind("newlocale", found.newlocale) || !bind("uselocale", found.uselocale) || !bind("wcwidth", found.wcwidth))
    return {};
  // Unicode's widths, whatever the program's own locale.
  found.utf8 = found.newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return found;
}

const WidthFunctions& width_functions() {
  static const WidthFunctions functions = bound_width_functions();
  return functions;
}

// The columns a terminal gives a character, as the C library's Unicode
// tables tell: 0 or less for one it shows in no column of its own, or does
// not know. Without them, only the code page's own characters are known to
// take a column.
int columns_of(char32_t cp) {
  const WidthFunctions& width = width_functions();
  if (width.utf8 == static_cast<locale_t>(nullptr)) return 0;
  const locale_t before = width.uselocale(width.utf8);
  const int columns = width.wcwidth(static_cast<wchar_t>(cp));
  width.uselocale(before);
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

}  // namespace karvent
