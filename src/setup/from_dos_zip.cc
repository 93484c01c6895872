// SPDX-License-Identifier: MIT
#include "setup/from_dos_zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/fatal_error.h"
#include "base/file_descriptor.h"
#include "base/whole_files.h"
#include "setup/from_dos_archive_file.h"

namespace karvent {
namespace {

// Lists the members of a zip archive by working backwards from its end. find_central_directory
// looks for the end record in the file's tail and, where a field there is at its maximum, lets
// zip64_directory fetch the 64-bit values instead. zip_members then reads the whole central
// directory into memory and walks it header by header, checking the bounds before it uses each
// one, with read_extra_fields correcting size and time. Damage found on the way ends in
// unreadable, which throws, so a caller gets the full list or none.
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLongestComment = 0xFFFF;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint16_t kTimeStampExtra = 0x5455;
constexpr int kUnixHost = 3;

[[noreturn]] void unreadable(const std::filesystem::path& archive, const std::string& why) {
  throw_damaged_archive(archive, "a zip archive", why);
}

// Filled by position in braces below, so the order of these fields matters.
struct CentralDirectory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
};

CentralDirectory zip64_directory(const ArchiveFile& file, std::uint64_t end_at, const std::filesystem::path& archive) {
  // Keeps end_at - 20 from wrapping below zero. The locator is the 20 bytes just before the end
  // record: with that at 1000, it is read from 980.
  if (end_at < 20) unreadable(archive, "its zip64 end record is missing");
  const std::string locator = file.read(end_at - 20, 20);
  if (little_endian(locator, 0, 4) != kEnd64LocatorSignature) unreadable(archive, "its zip64 end record is missing");
  // The locator gives the position in the file of the zip64 end record.
  const std::string end = file.read(little_endian(locator, 8, 8), 56);
  if (little_endian(end, 0, 4) != kEnd64Signature) unreadable(archive, "its zip64 end record is damaged");
  return {little_endian(end, 48, 8), little_endian(end, 40, 8), little_endian(end, 32, 8)};
}

CentralDirectory find_central_directory(const ArchiveFile& file, const std::filesystem::path& archive) {
  // Also keeps tail.size() - kEndSize below from wrapping.
  if (file.size() < kEndSize) unreadable(archive, "it is too short");
  // A comment of up to 65535 bytes may follow the end record, so it starts within the last 65557
  // bytes.
  const std::uint64_t tail_size = std::min<std::uint64_t>(file.size(), kEndSize + kLongestComment);
  const std::uint64_t tail_at = file.size() - tail_size;
  const std::string tail = file.read(tail_at, tail_size);
  // Goes from the last place where a whole record fits down to 0: a tail of 100 bytes is tried at
  // 78 first. The match nearest the end of the file wins.
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    if (little_endian(tail, at, 4) != kEndSignature) continue;
    CentralDirectory directory{little_endian(tail, at + 16, 4), little_endian(tail, at + 12, 4),
                               little_endian(tail, at + 10, 2)};
    // One field at its maximum is enough, as it means that the true value did not fit. The
    // position in the tail becomes one in the file by adding tail_at.
    if (directory.offset == 0xFFFFFFFF || directory.entries == 0xFFFF || directory.size == 0xFFFFFFFF) {
      return zip64_directory(file, tail_at + at, archive);
    }
    return directory;
  }
  unreadable(archive, "it has no end record");
}

// Unpacks the two 16-bit fields: date 0x5A21 gives 45 + 80, month 1, day 1, so 1 January 2025, and
// time 0x6450 gives 12:34:32. Seconds are stored halved, so they come out even.
std::time_t dos_time(std::uint64_t time, std::uint64_t date) {
  std::tm parts{};
  parts.tm_year = static_cast<int>(((date >> 9) & 0x7F) + 80);
  parts.tm_mon = static_cast<int>(((date >> 5) & 0x0F)) - 1;
  parts.tm_mday = static_cast<int>(date & 0x1F);
  parts.tm_hour = static_cast<int>((time >> 11) & 0x1F);
  parts.tm_min = static_cast<int>((time >> 5) & 0x3F);
  parts.tm_sec = static_cast<int>((time & 0x1F) * 2);
  // Lets mktime work out whether summer time applied.
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

// The extra fields that say more than the fixed header: the true size of a
// large member, and the modification time in UTC.
void read_extra_fields(std::string_view extra, ZipMember& member, bool size_in_zip64) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint64_t id = little_endian(extra, at, 2);
    const std::size_t length = little_endian(extra, at + 2, 2);
    // A field that claims more than is left is cut to what is there; the step below then goes past
    // the end and the loop stops.
    const std::string_view data = extra.substr(at + 4, std::min(length, extra.size() - at - 4));
    // The zip64 field holds just the values that did not fit the fixed header, the uncompressed
    // size first, so its first 8 bytes are the size only where that one overflowed.
    if (id == kZip64Extra && size_in_zip64 && data.size() >= 8) member.size = little_endian(data, 0, 8);
    if (id == kTimeStampExtra && data.size() >= 5 && (data[0] & 1) != 0) {
      // Read as signed, so that a time before 1970 stays negative.
      member.modified = static_cast<std::time_t>(static_cast<std::int32_t>(little_endian(data, 1, 4)));
    }
    at += 4 + length;
  }
}

}  // namespace

std::vector<ZipMember> zip_members(const std::filesystem::path& archive) {
  const ArchiveFile file(archive, "a zip archive");
  const CentralDirectory directory = find_central_directory(file, archive);
  const std::string bytes = file.read(directory.offset, directory.size);
  std::vector<ZipMember> members;
  std::size_t at = 0;
  for (std::uint64_t k = 0; k < directory.entries; ++k) {
    if (at + kCentralHeaderSize > bytes.size() || little_endian(bytes, at, 4) != kCentralSignature) {
      unreadable(archive, "its list of members is damaged");
    }
    const std::size_t name_length = little_endian(bytes, at + 28, 2);
    const std::size_t extra_length = little_endian(bytes, at + 30, 2);
    const std::size_t comment_length = little_endian(bytes, at + 32, 2);
    // The three lengths come from the archive, so their sum is checked before anything after the
    // fixed header is touched.
    if (at + kCentralHeaderSize + name_length + extra_length + comment_length > bytes.size()) {
      unreadable(archive, "its list of members is damaged");
    }
    ZipMember member;
    member.name = bytes.substr(at + kCentralHeaderSize, name_length);
    member.size = little_endian(bytes, at + 24, 4);
    member.encrypted = (little_endian(bytes, at + 8, 2) & 1) != 0;
    member.folder = member.name.ends_with('/');
    // The upper half of the external attributes is a Unix mode only where the archive says that a
    // Unix system made the member.
    const std::uint64_t mode = little_endian(bytes, at + 38, 4) >> 16;
    member.link = (little_endian(bytes, at + 4, 2) >> 8) == kUnixHost && (mode & S_IFMT) == S_IFLNK;
    member.dos_time = static_cast<std::uint16_t>(little_endian(bytes, at + 12, 2));
    member.dos_date = static_cast<std::uint16_t>(little_endian(bytes, at + 14, 2));
    // Set before the extra fields are read, so that a time stamp found there replaces it.
    member.modified = dos_time(member.dos_time, member.dos_date);
    member.local_header_at = little_endian(bytes, at + 42, 4);
    member.central_header_at = directory.offset + at;
    read_extra_fields(std::string_view(bytes).substr(at + kCentralHeaderSize + name_length, extra_length), member,
                      member.size == 0xFFFFFFFF);
    members.push_back(std::move(member));
    at += kCentralHeaderSize + name_length + extra_length + comment_length;
  }
  return members;
}

// "7" and "999" pass; "0", "007", "1000" and "12a" do not.
bool is_entry_member_name(std::string_view name) {
  if (name.empty() || name.size() > 3 || name.front() == '0') return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace karvent
