// SPDX-License-Identifier: MIT
// ARC archives: a run of members, each a header and its data, ended by the
// mark 0x1A and the method 0. A header is the mark, the method, a name of
// 13 bytes (ended by a zero byte), the stored size, the DOS date and time,
// a CRC-16 and, from method 2 on, the size taken out. Methods from 20 on
// are not members: notes on the archive, and (30, 31) folders that hold
// members of their own.
#include "setup/from_dos_archive_file.h"
#include "setup/from_dos_members.h"

namespace karvent {
namespace {

constexpr std::string_view kWhat = "an ARC archive";
constexpr unsigned char kMark = 0x1A;
constexpr unsigned char kOldStored = 1;  // a header without the size taken out
constexpr unsigned char kFirstNote = 20;
constexpr unsigned char kFolder = 30;
constexpr std::size_t kNameSize = 13;
constexpr std::size_t kOldHeaderSize = 25;
constexpr std::size_t kHeaderSize = 29;

}  // namespace

DosArchive read_arc_archive(const std::filesystem::path& archive) {
  const ArchiveFile file(archive, kWhat);
  DosArchive read;
  read.path = archive;
  read.format = ArchiveFormat::kArc;
  read.end = "\x1a";
  read.end += '\0';
  for (std::uint64_t at = 0;;) {
    std::string header = file.read_some(at, 2);
    if (header.empty()) break;  // some writers leave out the end
    if (static_cast<unsigned char>(header[0]) != kMark) file.damaged("a header lacks its mark");
    if (header.size() < 2 || header[1] == '\0') break;
    const unsigned char method = static_cast<unsigned char>(header[1]);
    const std::size_t header_size = method == kOldStored ? kOldHeaderSize : kHeaderSize;
    header += file.read(at + 2, header_size - 2);
    const std::uint64_t stored = little_endian(header, 15, 4);
    const std::uint64_t data_at = at + header_size;
    if (stored > file.size() - std::min(file.size(), data_at)) file.damaged("it ends too early");
    at = data_at + stored;
    if (method >= kFirstNote) {
      if (method >= kFolder) read.stays_because = "it holds folders of its own, which unzip cannot read";
      continue;
    }
    DosMember member;
    const std::string field = header.substr(2, kNameSize);
    member.name = field.substr(0, field.find('\0'));
    for (std::size_t k = 0; k < member.name.size(); ++k) header[2 + k] = 'M';
    member.dos_date = static_cast<std::uint16_t>(little_endian(header, 19, 2));
    member.dos_time = static_cast<std::uint16_t>(little_endian(header, 21, 2));
    member.size = method == kOldStored ? stored : little_endian(header, 25, 4);
    member.header = std::move(header);
    member.data_at = data_at;
    member.data_length = stored;
    read.members.push_back(std::move(member));
  }
  return read;
}

}  // namespace karvent
