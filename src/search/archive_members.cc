// SPDX-License-Identifier: MIT
#include "search/archive_members.h"

#include <string>

#include "search/text_archive.h"
#include "search/zip_directory.h"

namespace karvent {

// Folds the archive's member list into one record per number, which member() looks up and
// archive_holding() turns into a three-way answer: no archive gives an empty list and so
// kHoldsNot, while nullopt becomes kCannotTell.
std::optional<ArchiveMembers> ArchiveMembers::of(std::string_view data_directory) {
  ArchiveMembers list;
  const std::optional<std::string> path = data_archive_file(data_directory);
  if (!path) return list;
  std::optional<std::vector<ArchiveMember>> members = zip_directory_members(*path);
  if (!members) {
    TextArchive archive;
    if (archive.open(*path)) return std::nullopt;
    members = archive.members();
  }
  for (const ArchiveMember& member : *members) {
    // A number met first gets a record with copies at 0, so two members numbered 7 end with copies
    // at 2.
    MemberFacts& facts = list.members_[member.number];
    ++facts.copies;
    facts.link = member.link;
    // Emptied when unknown, so that an earlier copy's sum never stays beside the last copy's link.
    facts.sum = member.sum_known ? std::optional<TextSum>(TextSum{member.crc, member.size}) : std::nullopt;
  }
  return list;
}

std::optional<MemberFacts> ArchiveMembers::member(int n) const {
  const auto found = members_.find(n);
  if (found == members_.end()) return std::nullopt;
  return found->second;
}

Holding archive_holding(std::string_view data_directory, int n) {
  const std::optional<ArchiveMembers> members = ArchiveMembers::of(data_directory);
  if (!members) return Holding::kCannotTell;
  return members->member(n) ? Holding::kHolds : Holding::kHoldsNot;
}

}  // namespace karvent
