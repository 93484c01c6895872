// SPDX-License-Identifier: MIT
// What a zip archive holds, read from its central directory alone: the
// names, sizes, times and kinds of its members, in the archive's order.
// Nothing is decompressed here; unzip does that.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace karvent {

struct ZipMember {
  std::string name;  // as stored
  std::uint64_t size = 0;
  bool encrypted = false;
  bool link = false;
  bool folder = false;
  std::time_t modified = 0;    // the extended time stamp where there is one, else the DOS time as local time
  std::uint16_t dos_time = 0;  // as stored
  std::uint16_t dos_date = 0;
  std::uint64_t local_header_at = 0;    // where its local header starts in the file
  std::uint64_t central_header_at = 0;  // where its entry of the central directory starts
};

// Throws FatalError naming the archive where it is not a zip archive that
// can be read.
std::vector<ZipMember> zip_members(const std::filesystem::path& archive);

// The catalogue names its texts by their entry numbers: 1 to 999, written
// without a leading zero and without any folder.
bool is_entry_member_name(std::string_view name);

}  // namespace karvent
