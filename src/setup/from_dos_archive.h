// SPDX-License-Identifier: MIT
// One data archive converted for Linux: a zip archive gets its code page
// 437 texts as UTF-8, an ARJ, LHA or ARC archive becomes a zip archive of
// the same members. The archive itself is only read; the new zip archive
// is written where it is to replace it, under a name of its own, and
// nothing of it but one member at a time lies in the work directory.
//
// Only members named by an entry number are converted. Every other member
// (another name, a folder, a link, an encrypted member, a name held twice)
// stays exactly as it is, and is listed.
//
// Paths here are UTF-8.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "setup/from_dos_formats.h"

namespace karvent {

struct MemberLeftAlone {
  std::string name;
  std::string why;  // "encrypted", "not an entry number", ...
};

struct ArchiveTexts {
  std::filesystem::path archive;  // relative to the working directory
  ArchiveFormat format = ArchiveFormat::kZip;
  std::filesystem::path work;  // this archive's own work directory
  int members = 0;             // all that the archive holds
  std::vector<std::string> converted;
  int already_utf8 = 0;
  std::vector<MemberLeftAlone> left_alone;
  std::filesystem::path result;  // the finished zip archive, where anything changes

  // The members named by an entry number that hold a text: the rest are
  // left alone, so that texts and those add up to the members.
  int texts() const { return static_cast<int>(converted.size()) + already_utf8; }
  bool changes() const { return !result.empty(); }
};

// Reads `archive` and, where anything changes, writes the finished zip
// archive to `result` (a file that is not there), using `work` (a fresh
// directory) for one member at a time. Shows "text n of N" on `progress`
// where that is given, and erases it when done.
ArchiveTexts convert_archive(const std::filesystem::path& archive, ArchiveFormat format,
                             const std::filesystem::path& work, const std::filesystem::path& result,
                             std::ostream* progress);

}  // namespace karvent
