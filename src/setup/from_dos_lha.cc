// SPDX-License-Identifier: MIT
// LHA (LZH) archives: a run of members, each a header and its data, ended
// by a zero byte or the end of the file. Headers of levels 0 and 1 (DOS)
// hold the name themselves; level 1 and 2 carry more in extended headers:
// 0x01 the name, 0x02 its folder (0xFF between folders), 0x50 the Unix
// mode, 0x54 the Unix time.
#include <sys/stat.h>

#include "setup/from_dos_archive_file.h"
#include "setup/from_dos_members.h"

namespace karvent {
namespace {

constexpr std::string_view kWhat = "an LHA archive";
constexpr std::size_t kFirstBytes = 22;  // as far as level 0's name length

constexpr unsigned char kNameHeader = 0x01;
constexpr unsigned char kFolderHeader = 0x02;
constexpr unsigned char kCrcHeader = 0x00;
constexpr unsigned char kUnixModeHeader = 0x50;
constexpr unsigned char kUnixTimeHeader = 0x54;

struct ExtendedHeader {
  unsigned char type = 0;
  std::size_t data_at = 0;  // in the member's header
  std::size_t data_length = 0;
};

// Extended headers from `at` in `header`, each ended by the size of the
// next; the first size stands just before `at`.
std::vector<ExtendedHeader> extended_headers(const ArchiveFile& file, std::string& header, std::uint64_t header_at,
                                             std::size_t next_size_at) {
  std::vector<ExtendedHeader> found;
  std::size_t next = little_endian(header, next_size_at, 2);
  std::size_t at = next_size_at + 2;
  while (next != 0) {
    if (next < 3) file.damaged("an extended header is too short");
    if (header.size() < at + next) header += file.read(header_at + header.size(), at + next - header.size());
    found.push_back({static_cast<unsigned char>(header[at]), at + 1, next - 3});
    at += next;
    next = little_endian(header, at - 2, 2);
  }
  return found;
}

void fill_with_m(std::string& header, std::size_t at, std::size_t length) {
  for (std::size_t k = 0; k < length; ++k) header[at + k] = 'M';
}

std::string folder_name(std::string_view stored) {
  std::string name(stored);
  for (char& c : name) {
    if (c == '\\' || c == '\xff') c = '/';
  }
  return name;
}

// What the extended headers say of the member; its names replaced.
void read_extended(std::string& header, const std::vector<ExtendedHeader>& extended, DosMember& member,
                   std::string& folder) {
  for (const ExtendedHeader& ext : extended) {
    const std::string_view data = std::string_view(header).substr(ext.data_at, ext.data_length);
    switch (ext.type) {
      case kNameHeader:
        member.name = folder_name(data);
        fill_with_m(header, ext.data_at, ext.data_length);
        break;
      case kFolderHeader:
        folder = folder_name(data);
        if (!folder.empty() && !folder.ends_with('/')) folder += '/';
        fill_with_m(header, ext.data_at, ext.data_length);
        break;
      case kUnixModeHeader:
        if (data.size() >= 2) member.link = (little_endian(data, 0, 2) & S_IFMT) == S_IFLNK;
        break;
      case kUnixTimeHeader:
        if (data.size() >= 4) member.unix_time = static_cast<std::time_t>(little_endian(data, 0, 4));
        break;
      default:
        break;
    }
  }
}

// The check of a header that carries one (level 2, and level 1 where
// written): CRC-16 of the whole header, its own field counted as zero.
void make_header_crc_again(std::string& header, const std::vector<ExtendedHeader>& extended) {
  for (const ExtendedHeader& ext : extended) {
    if (ext.type != kCrcHeader || ext.data_length < 2) continue;
    header[ext.data_at] = 0;
    header[ext.data_at + 1] = 0;
    const std::uint16_t crc = crc16(header);
    header[ext.data_at] = static_cast<char>(crc & 0xFF);
    header[ext.data_at + 1] = static_cast<char>(crc >> 8);
  }
}

// Levels 0 and 1 check their base header by a sum of its bytes.
void make_sum_again(std::string& header) {
  unsigned sum = 0;
  const std::size_t size = static_cast<unsigned char>(header[0]);
  for (std::size_t k = 2; k < size + 2; ++k) sum += static_cast<unsigned char>(header[k]);
  header[1] = static_cast<char>(sum & 0xFF);
}

// One member's header at `at`; false at the end of the archive.
bool read_member(const ArchiveFile& file, std::uint64_t& at, DosMember& member) {
  std::string header = file.read_some(at, kFirstBytes);
  if (header.empty() || header[0] == '\0') return false;
  if (header.size() < kFirstBytes) file.damaged("a header is cut short");
  const std::string method = header.substr(2, 5);
  if (method.size() != 5 || method[0] != '-' || method[4] != '-') file.damaged("a header has no method");
  const int level = static_cast<unsigned char>(header[20]);
  std::uint64_t stored = little_endian(header, 7, 4);
  member.size = little_endian(header, 11, 4);
  member.folder = method == "-lhd-";
  std::string folder;
  std::vector<ExtendedHeader> extended;
  std::size_t header_size = 0;
  if (level == 0 || level == 1) {
    header_size = static_cast<unsigned char>(header[0]) + std::size_t{2};
    header += file.read(at + header.size(), header_size - header.size());
    const std::size_t name_length = static_cast<unsigned char>(header[21]);
    if (22 + name_length > header_size) file.damaged("a name is longer than its header");
    member.name = folder_name(header.substr(22, name_length));
    fill_with_m(header, 22, name_length);
    member.dos_time = static_cast<std::uint16_t>(little_endian(header, 15, 2));
    member.dos_date = static_cast<std::uint16_t>(little_endian(header, 17, 2));
    if (level == 1) {
      extended = extended_headers(file, header, at, header_size - 2);
      const std::uint64_t extended_size = header.size() - header_size;
      if (extended_size > stored) file.damaged("an extended header is longer than its member");
      stored -= extended_size;
      header_size = header.size();
    }
    make_sum_again(header);
  } else if (level == 2) {
    header_size = little_endian(header, 0, 2);
    if (header_size < 26) file.damaged("a header is too short");
    header += file.read(at + header.size(), 26 - header.size());
    member.unix_time = static_cast<std::time_t>(little_endian(header, 15, 4));
    extended = extended_headers(file, header, at, 24);
    if (header.size() > header_size) file.damaged("its extended headers are longer than their header");
    header += file.read(at + header.size(), header_size - header.size());
  } else {
    file.damaged("a header is of level " + std::to_string(level) + ", which is not read");
  }
  read_extended(header, extended, member, folder);
  make_header_crc_again(header, extended);
  member.name = folder + member.name;
  if (member.link) {
    const std::size_t bar = member.name.find('|');
    if (bar != std::string::npos) {
      member.link_target = member.name.substr(bar + 1);
      member.name.resize(bar);
    }
  }
  if (member.folder && !member.name.ends_with('/')) member.name += '/';
  member.header = std::move(header);
  member.data_at = at + header_size;
  member.data_length = stored;
  if (member.data_at > file.size() || stored > file.size() - member.data_at) file.damaged("it ends too early");
  at = member.data_at + stored;
  return true;
}

}  // namespace

DosArchive read_lha_archive(const std::filesystem::path& archive) {
  const ArchiveFile file(archive, kWhat);
  DosArchive read;
  read.path = archive;
  read.format = ArchiveFormat::kLha;
  read.end = std::string(1, '\0');
  std::uint64_t at = 0;
  for (DosMember member; read_member(file, at, member); member = DosMember()) read.members.push_back(std::move(member));
  return read;
}

}  // namespace karvent
