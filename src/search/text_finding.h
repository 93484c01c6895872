// SPDX-License-Identifier: MIT
// A word looked for in every text of a catalogue's active entries, reading
// the data archive once.
#pragma once

#include <string_view>
#include <vector>

#include "search/text_archive.h"
#include "search/text_search.h"

namespace karvent {

struct TextHit {
  int number = 0;
  LineHit first_line;
};

struct TextFinding {
  std::vector<TextHit> hits;  // in entry number order
  std::vector<SkippedText> skipped;
};

// `active[n]` says whether entry n (1 to 999) is searched; `word` is UTF-8
// and not empty.
TextFinding find_word(TextArchive& archive, const std::vector<bool>& active, std::string_view word);

}  // namespace karvent
