// SPDX-License-Identifier: MIT
// What the data archive holds under an entry's name, read from the zip
// archive's own directory, in place, without unpacking a text: whether it
// holds the member at all, twice, as a link, and the checksum zip keeps of
// each. Where the archive is another archiver's (or libzip cannot be
// loaded, or the archive is damaged) none of that can be told, and the
// callers never assume: they ask.
#pragma once

#include <map>
#include <optional>
#include <string_view>

#include "base/crc32.h"

namespace karvent {

struct MemberFacts {
  int copies = 0;              // members of that name
  bool link = false;           // the last of them, the one the extract gives, is a link
  std::optional<TextSum> sum;  // of the last, as zip's directory gives it
};

class ArchiveMembers {
 public:
  // Of the data directory's archive: none at all where it has no archive
  // yet; nothing where it cannot be read in place.
  static std::optional<ArchiveMembers> of(std::string_view data_directory);

  // Nothing where the archive holds no member of that name.
  std::optional<MemberFacts> member(int n) const;

 private:
  std::map<int, MemberFacts> members_;
};

// Whether the archive holds member n, as far as can be told.
enum class Holding { kHolds, kHoldsNot, kCannotTell };
Holding archive_holding(std::string_view data_directory, int n);

}  // namespace karvent
