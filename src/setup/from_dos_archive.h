// SPDX-License-Identifier: MIT
// One data archive converted for Linux, in a work directory of its own: a
// zip archive gets its code page 437 texts as UTF-8, an ARJ, LHA or ARC
// archive becomes a zip archive of the same members. The archive itself is
// only read; the finished zip archive waits in the work directory.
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
  int texts = 0;               // the members named by an entry number
  std::vector<std::string> converted;
  int already_utf8 = 0;
  std::vector<MemberLeftAlone> left_alone;
  std::filesystem::path result;  // the finished zip archive, where anything changes

  bool changes() const { return !result.empty(); }
};

// Reads `archive` and, where anything changes, makes the finished zip
// archive in `work` (a fresh directory). Shows "text n of N" on `progress`
// where that is given.
ArchiveTexts convert_archive(const std::filesystem::path& archive, ArchiveFormat format,
                             const std::filesystem::path& work, std::ostream* progress);

}  // namespace karvent
