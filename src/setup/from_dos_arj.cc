// SPDX-License-Identifier: MIT
// ARJ archives: the archive's own header, then each member's, each of them
// the mark 0x60 0xEA, the size of its basic header, the basic header (the
// fixed part, the name and the comment, each ended by a zero byte), its
// CRC-32 and extended headers ended by a size of 0; a member's data follow.
// A basic header of size 0 ends the archive. Its fixed part holds the
// system that wrote it, flags (garbled, continued in the next volume),
// the kind of file and its time: a DOS date and time, but a Unix time
// where the Linux ARJ wrote it.
#include "setup/from_dos_archive_file.h"
#include "setup/from_dos_members.h"

namespace karvent {
namespace {

constexpr std::string_view kWhat = "an ARJ archive";
constexpr std::size_t kLongestBasicHeader = 2600;
constexpr std::size_t kFixedPart = 30;  // as far as the file's mode

constexpr unsigned char kGarbled = 0x01;
constexpr unsigned char kVolume = 0x04;   // continued in the next volume
constexpr unsigned char kExtFile = 0x08;  // continued from the last one
constexpr unsigned char kUnixHost = 2;
constexpr unsigned char kFolderType = 3;
constexpr unsigned char kLabelType = 4;

struct Header {
  std::string bytes;  // the mark to the last extended header's end
  std::size_t basic_size = 0;
  std::uint64_t end = 0;  // in the archive
};

// The header at `at`; its basic size is 0 at the end of the archive.
Header read_header(const ArchiveFile& file, std::uint64_t at) {
  Header header;
  header.bytes = file.read(at, 4);
  if (header.bytes[0] != '\x60' || header.bytes[1] != '\xea') file.damaged("a header lacks its mark");
  header.basic_size = little_endian(header.bytes, 2, 2);
  if (header.basic_size == 0) {
    header.end = at + 4;
    return header;
  }
  if (header.basic_size > kLongestBasicHeader) file.damaged("a header is too long");
  header.bytes += file.read(at + 4, header.basic_size + 4);
  const std::string_view basic = std::string_view(header.bytes).substr(4, header.basic_size);
  if (little_endian(header.bytes, 4 + header.basic_size, 4) != crc32(basic)) file.damaged("a header fails its check");
  for (std::uint64_t next = at + header.bytes.size();;) {
    const std::size_t size = little_endian(file.read(next, 2), 0, 2);
    header.bytes += file.read(next, 2 + (size == 0 ? 0 : size + 4));
    next = at + header.bytes.size();
    if (size == 0) break;
  }
  header.end = at + header.bytes.size();
  return header;
}

unsigned char byte_of(const Header& header, std::size_t at) { return static_cast<unsigned char>(header.bytes[4 + at]); }

}  // namespace

DosArchive read_arj_archive(const std::filesystem::path& archive) {
  const ArchiveFile file(archive, kWhat);
  DosArchive read;
  read.path = archive;
  read.format = ArchiveFormat::kArj;
  read.end = std::string("\x60\xea\x00\x00", 4);
  const Header first = read_header(file, 0);
  if (first.basic_size < kFixedPart) file.damaged("its own header is too short");
  read.first_header = first.bytes;
  if ((byte_of(first, 4) & kVolume) != 0) read.stays_because = "it is one volume of several";
  if ((byte_of(first, 4) & kGarbled) != 0) read.stays_because = "it is password-protected";
  for (std::uint64_t at = first.end;;) {
    Header header = read_header(file, at);
    if (header.basic_size == 0) break;
    if (header.basic_size < kFixedPart) file.damaged("a header is too short");
    const std::size_t first_size = byte_of(header, 0);
    if (first_size < kFixedPart || first_size >= header.basic_size) file.damaged("a header is too short");
    const unsigned char flags = byte_of(header, 4);
    const unsigned char type = byte_of(header, 6);
    const std::uint64_t stored = little_endian(header.bytes, 4 + 12, 4);
    const std::uint64_t data_at = header.end;
    if (stored > file.size() - std::min(file.size(), data_at)) file.damaged("it ends too early");
    at = data_at + stored;
    if ((flags & (kVolume | kExtFile)) != 0) read.stays_because = "it is one volume of several";
    if (type == kLabelType) continue;  // the disk's name, not a member
    DosMember member;
    const std::size_t name_at = 4 + first_size;
    const std::size_t name_end = header.bytes.find('\0', name_at);
    if (name_end == std::string::npos || name_end > 4 + header.basic_size) file.damaged("a name is not ended");
    member.name = header.bytes.substr(name_at, name_end - name_at);
    for (char& c : member.name) {
      if (c == '\\') c = '/';
    }
    for (std::size_t k = name_at; k < name_end; ++k) header.bytes[k] = 'M';
    const std::string_view basic = std::string_view(header.bytes).substr(4, header.basic_size);
    const std::uint32_t crc = crc32(basic);
    for (std::size_t k = 0; k < 4; ++k)
      header.bytes[4 + header.basic_size + k] = static_cast<char>((crc >> (8 * k)) & 0xFF);
    member.folder = type == kFolderType;
    if (member.folder && !member.name.ends_with('/')) member.name += '/';
    member.encrypted = (flags & kGarbled) != 0;
    if (member.encrypted) read.stays_because = "it is password-protected";
    const std::uint64_t stamp = little_endian(header.bytes, 4 + 8, 4);
    if (byte_of(header, 3) == kUnixHost) {
      member.unix_time = static_cast<std::time_t>(stamp);
    } else {
      member.dos_time = static_cast<std::uint16_t>(stamp & 0xFFFF);
      member.dos_date = static_cast<std::uint16_t>(stamp >> 16);
    }
    member.size = little_endian(header.bytes, 4 + 16, 4);
    member.header = std::move(header.bytes);
    member.data_at = data_at;
    member.data_length = stored;
    read.members.push_back(std::move(member));
  }
  return read;
}

}  // namespace karvent
