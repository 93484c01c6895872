// SPDX-License-Identifier: MIT
#include "search/text_finding.h"

#include <algorithm>

namespace karvent {

// Passes the archive's texts once through a single searcher, which folds the word only at its
// start, and keeps the first hit of each text. Hits and skipped members are then each put in entry
// number order.
TextFinding find_word(TextArchive& archive, const std::vector<bool>& active, std::string_view word) {
  TextFinding finding;
  TextSearcher searcher(word);
  // A number past the end of `active` is turned away before the vector is indexed.
  archive.read_texts([&](int number) { return number < static_cast<int>(active.size()) && active[number]; },
                     [&](int number, std::string_view text) {
                       if (std::optional<LineHit> hit = searcher.first_hit(text)) {
                         finding.hits.push_back({number, std::move(*hit)});
                       }
                     },
                     finding.skipped);
  // The archive keeps its members in the order they were first stored.
  std::sort(finding.hits.begin(), finding.hits.end(),
            [](const TextHit& a, const TextHit& b) { return a.number < b.number; });
  std::sort(finding.skipped.begin(), finding.skipped.end(),
            [](const SkippedText& a, const SkippedText& b) { return a.number < b.number; });
  return finding;
}

}  // namespace karvent
