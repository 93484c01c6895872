// SPDX-License-Identifier: MIT
// Zip archives made for a test, member by member, with libzip: a member
// stored (not compressed) can be damaged afterwards by changing its bytes
// in the file.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace karvent {

// Not ZipMember: that name is --from-dos's own, and two types of one name
// in one program break it (the linker keeps one destructor for both).
struct MemberToWrite {
  std::string name;
  std::string bytes;
};

enum class Compression { kDeflate, kStore };

// A name given twice is held twice, as no archiver would write it.
void write_zip(const std::filesystem::path& path, const std::vector<MemberToWrite>& members,
               Compression compression = Compression::kDeflate);

// Changes the first byte of `marker` in the file (a stored member's text),
// so that the member's CRC no longer fits it.
void damage_file_at(const std::filesystem::path& path, const std::string& marker);

}  // namespace karvent
