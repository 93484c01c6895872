// SPDX-License-Identifier: MIT
#include "base/fitted_text.h"

#include <algorithm>

namespace karvent {
namespace {

// Shortens text to a number of bytes, dropping the front and keeping the end. fitted_line finds
// the longest word with a slash in it, works out how much that word must give up, lets fitted_to
// shorten it, and cuts the whole line only if it is still too long.
constexpr std::string_view kCut = "...";
constexpr size_t kShortestPathEnd = 9;  // enough of a path's end to tell the file

struct Word {
  size_t begin = 0;
  size_t size = 0;
};

Word longest_path(std::string_view line) {
  Word longest;
  size_t begin = 0;
  while (begin < line.size()) {
    // After the last space find gives npos, which min turns into the end of the line.
    const size_t end = std::min(line.find(' ', begin), line.size());
    const std::string_view word = line.substr(begin, end - begin);
    // A quote or bracket before the path stays, as the words around it do.
    const size_t opening = std::min(word.find_first_not_of("'\"(["), word.size());
    const size_t size = word.size() - opening;
    if (word.find('/') != std::string_view::npos && size > longest.size) longest = {begin + opening, size};
    begin = end + 1;
  }
  return longest;
}

}  // namespace

std::string fitted_to(std::string_view text, size_t room) {
  if (text.size() <= room) return std::string(text);
  // With room for three or fewer, the dots would leave nothing of the text, so its bare end is
  // given.
  if (room <= kCut.size()) return std::string(text.substr(text.size() - room));
  return std::string(kCut) + std::string(text.substr(text.size() - (room - kCut.size())));
}

std::string fitted_line(std::string_view line, size_t room) {
  if (line.size() <= room) return std::string(line);
  std::string fitted(line);
  const Word path = longest_path(line);
  const size_t excess = line.size() - room;
  const size_t shortest = kCut.size() + kShortestPathEnd;
  if (path.size > shortest) {
    // The path gives up the whole excess but keeps at least 12. With 20 too many, a path of 50
    // shrinks to 30; one of 25 stops at 12, and the cut below removes the other 7.
    const size_t path_room = path.size > excess + shortest ? path.size - excess : shortest;
    fitted = std::string(line.substr(0, path.begin)) + fitted_to(line.substr(path.begin, path.size), path_room) +
             std::string(line.substr(path.begin + path.size));
  }
  if (fitted.size() > room) fitted.resize(room);
  return fitted;
}

}  // namespace karvent
