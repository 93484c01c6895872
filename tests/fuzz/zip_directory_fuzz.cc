// SPDX-License-Identifier: MIT
// The zip central directory read straight from any file: where it lists
// members and libzip opens the same file, libzip lists the same members, in
// the same places, with the same sums and links, and a member read straight
// from the file holds the bytes libzip reads. (libzip may refuse more:
// a local header that differs from the directory, say; reading a member
// then goes to libzip, which says so.)
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fatal_error.h"
#include "fuzz_check.h"
#include "search/text_archive.h"
#include "search/zip_directory.h"

namespace karvent {
namespace {

void check(const std::string& path) {
  const std::optional<std::vector<ArchiveMember>> read = zip_directory_members(path);
  if (!read) return;
  TextArchive archive;
  try {
    if (archive.open(path)) return;
  } catch (const FatalError&) {
    return;
  }
  const std::vector<ArchiveMember> listed = archive.members();
  FUZZ_REQUIRE(listed.size() == read->size());
  for (size_t k = 0; k < listed.size(); ++k) {
    const ArchiveMember& a = listed[k];
    const ArchiveMember& b = (*read)[k];
    FUZZ_REQUIRE(a.number == b.number && a.index == b.index && a.link == b.link);
    FUZZ_REQUIRE(a.sum_known == b.sum_known && a.crc == b.crc && a.size == b.size);
    // A member read straight is the member libzip reads, where both read it.
    std::string straight;
    if (b.size > (1u << 20) || !copy_member_straight(path, b, [&](std::string_view piece) {
          straight += piece;
          return straight.size() <= (1u << 20);
        })) {
      continue;
    }
    std::string by_libzip;
    if (!archive.copy_member(a.index, [&](std::string_view piece) { by_libzip += piece; })) {
      FUZZ_REQUIRE(straight == by_libzip);
    }
  }
}

}  // namespace
}  // namespace karvent

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ::memfd_create("archive", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) karvent::check("/proc/self/fd/" + std::to_string(fd));
  ::close(fd);
  return 0;
}
