// SPDX-License-Identifier: MIT
#include "search/text_search.h"

#include <algorithm>
#include <cstring>

#include "base/cp437.h"
#include "search/case_folding.h"

namespace karvent {
namespace {

// The line with the number `line_number` of `text`, without its line end.
std::string line_of(std::string_view text, int line_number) {
  size_t start = 0;
  for (int n = 1; n < line_number; ++n) start = text.find('\n', start) + 1;
  size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  if (end > start && text[end - 1] == '\r') --end;
  return std::string(text.substr(start, end - start));
}

}  // namespace

TextSearcher::TextSearcher(std::string_view word) {
  if (!fold_utf8(word, folded_word_)) fold_utf8(cp437_to_utf8(word), folded_word_);
}

std::optional<LineHit> TextSearcher::first_hit(std::string_view text) {
  std::string_view utf8 = text;
  if (!fold_utf8(text, folded_)) {
    utf8_ = cp437_to_utf8(text);
    utf8 = utf8_;
    fold_utf8(utf8, folded_);
  }
  const void* found = ::memmem(folded_.data(), folded_.size(), folded_word_.data(), folded_word_.size());
  if (found == nullptr) return std::nullopt;
  // Folding keeps every character and every line end, so the place in the
  // folded text names the line and the column in the text itself.
  const std::string_view before(folded_.data(), static_cast<size_t>(static_cast<const char*>(found) - folded_.data()));
  const size_t line_start = before.rfind('\n') + 1;  // npos + 1 is 0
  LineHit hit;
  hit.line_number = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
  hit.line = line_of(utf8, hit.line_number);
  hit.column = code_points_in(before.substr(line_start));
  return hit;
}

}  // namespace karvent
