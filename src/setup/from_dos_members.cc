// SPDX-License-Identifier: MIT
#include "setup/from_dos_members.h"

#include <fcntl.h>

#include <array>

#include "base/fatal_error.h"
#include "base/file_descriptor.h"
#include "base/whole_files.h"
#include "setup/from_dos_archive_file.h"
#include "setup/from_dos_backup.h"

namespace karvent {
namespace {

// Computes the checksums, chooses the reader for an archive's format and writes one member out as
// an archive of its own. A DosArchive keeps header bytes in memory but only the offset and length
// of each member's data, so write_one_member_archive() opens the original again, and that file
// must still be in place and unchanged.
constexpr std::size_t kBlock = 1 << 16;

}  // namespace

// Works bit by bit, lowest bit first, from 0 and without a final inversion: no bytes give 0, and
// "123456789" gives 0xBB3D.
std::uint16_t crc16(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

std::uint32_t crc32(std::string_view bytes) {
  // Starts with all bits set and is inverted at the end, so no bytes give 0 and "123456789" gives
  // 0xCBF43926.
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

DosArchive read_dos_archive(const std::filesystem::path& archive, ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::kLha:
      return read_lha_archive(archive);
    case ArchiveFormat::kArc:
      return read_arc_archive(archive);
    case ArchiveFormat::kArj:
      return read_arj_archive(archive);
    case ArchiveFormat::kZip:
    case ArchiveFormat::kZoo:
    case ArchiveFormat::kUnknown:
      break;
  }
  throw FatalError(error_number::kAccessDenied, {archive.string() + " is not an ARJ, LHA or ARC archive."},
                   FatalError::Text::kUtf8);
}

void write_one_member_archive(const DosArchive& archive, const DosMember& member, const std::filesystem::path& to) {
  const ArchiveFile from(archive.path, "an archive");
  // O_EXCL makes a file already at `to` an error instead of writing over it.
  FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!out.valid()) throw_for_file(errno, "write", to);
  write_all_or_throw(out.get(), archive.first_header + member.header, to);
  // Copied in blocks so that a large member is not held in memory whole: 150,000 bytes go as
  // 65,536, 65,536 and 18,928 when each read gives what was asked. A length of 0 copies nothing.
  for (std::uint64_t done = 0; done < member.data_length;) {
    const std::string block =
        from.read(member.data_at + done, std::min<std::uint64_t>(kBlock, member.data_length - done));
    write_all_or_throw(out.get(), block, to);
    done += block.size();
  }
  write_all_or_throw(out.get(), archive.end, to);
  // Some write errors are reported only on closing, so the result counts here.
  if (out.close() != 0) throw_for_file(errno, "write", to);
}

}  // namespace karvent
