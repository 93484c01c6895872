// SPDX-License-Identifier: MIT
// The members of an ARJ, LHA or ARC archive, read from the archive's own
// headers (small, documented formats) rather than from what a tool writes
// on the disk: every member is known by its place in the archive, so that
// a name such as ../13, or one held twice, can never pass for another.
//
// Nothing is decompressed here: each member is handed to its tool alone,
// in an archive of its own (see write_one_member_archive).
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "setup/from_dos_formats.h"

namespace karvent {

struct DosMember {
  std::string name;        // as stored, folders separated by "/"
  std::uint64_t size = 0;  // once taken out
  bool folder = false;
  bool link = false;
  std::string link_target;
  bool encrypted = false;  // ARJ's garbled members
  // A DOS date and time as stored, or the Unix time that a Linux archiver
  // wrote instead.
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::optional<std::time_t> unix_time;

  std::string header;  // its header, its name replaced by 'M's and the header's checks made again
  std::uint64_t data_at = 0;
  std::uint64_t data_length = 0;
};

struct DosArchive {
  std::filesystem::path path;
  ArchiveFormat format = ArchiveFormat::kArj;
  std::vector<DosMember> members;  // in the archive's order
  std::string first_header;        // ARJ: the archive's own header, which comes first in each
  std::string end;                 // what ends an archive of this format
  // Why it cannot become a zip archive of the same members (a part of a
  // multi-volume ARJ, a password, folders ARC keeps within itself); empty
  // where it can.
  std::string stays_because;
};

// Throws FatalError ("... is damaged: ...") where its headers cannot be read.
DosArchive read_dos_archive(const std::filesystem::path& archive, ArchiveFormat format);

// The archive of `member` alone, as its tool reads it, written to `to`.
void write_one_member_archive(const DosArchive& archive, const DosMember& member, const std::filesystem::path& to);

// The checks the formats make of their headers and members.
std::uint16_t crc16(std::string_view bytes);
std::uint32_t crc32(std::string_view bytes);

// Each member of the given format, read by its own reader.
DosArchive read_lha_archive(const std::filesystem::path& archive);
DosArchive read_arc_archive(const std::filesystem::path& archive);
DosArchive read_arj_archive(const std::filesystem::path& archive);

}  // namespace karvent
