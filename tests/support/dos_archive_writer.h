// SPDX-License-Identifier: MIT
// Archives of the DOS archivers made for a test, byte by byte, of stored
// members: no tool here writes LHA or ARC, nor any archive with the names
// a hostile one holds (../13, a name twice, a control character).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace karvent {

struct DosMemberToWrite {
  std::string name;  // folders separated by "/"
  std::string bytes;
};

// 3 February 2001, 04:05:06, as DOS dates its files (and as a Unix time
// in UTC, for the headers that hold one).
constexpr std::uint16_t kWrittenDosTime = (4 << 11) | (5 << 5) | 3;
constexpr std::uint16_t kWrittenDosDate = ((2001 - 1980) << 9) | (2 << 5) | 3;
constexpr std::time_t kWrittenUnixTime = 981173106;
// As unzip -Z -T lists it.
inline const char* const kWrittenTimeListed = "20010203.040506";

// LHA of header level 0, 1 (a folder in its extended header) or 2 (the
// name in extended headers, the header checked by its CRC), method -lh0-.
std::string lha_archive(const std::vector<DosMemberToWrite>& members, int level = 0);
// ARC, method 2.
std::string arc_archive(const std::vector<DosMemberToWrite>& members);
// ARJ as DOS wrote it, method 0; `archive_flags` on its own header
// (0x04: one volume of several), `member_flags` on each member's (0x01:
// garbled with a password).
std::string arj_archive(const std::vector<DosMemberToWrite>& members, unsigned char archive_flags = 0,
                        unsigned char member_flags = 0);

}  // namespace karvent
