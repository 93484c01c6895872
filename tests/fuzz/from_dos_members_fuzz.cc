// SPDX-License-Identifier: MIT
// The member lists of --from-dos on any archive of LHA, ARC or ARJ: each
// either names it damaged or lists members whose data lie inside the
// archive; the archive of one member alone, handed to its tool, reads back
// as that one member, of the same size, under a name of M's alone.
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fatal_error.h"
#include "fuzz_check.h"
#include "setup/from_dos_members.h"

namespace karvent {
namespace {

void check(const std::string& path, std::size_t size, ArchiveFormat format) {
  DosArchive archive;
  try {
    archive = read_dos_archive(path, format);
  } catch (const FatalError&) {
    return;  // damaged, and said so
  }
  static const std::string work = [] {
    char pattern[] = "/tmp/from-dos-members-fuzz-XXXXXX";
    return std::string(::mkdtemp(pattern) != nullptr ? pattern : "/tmp");
  }();
  const std::string alone = work + "/member";
  for (const DosMember& member : archive.members) {
    FUZZ_REQUIRE(member.data_at <= size && member.data_length <= size - member.data_at);
    ::unlink(alone.c_str());
    write_one_member_archive(archive, member, alone);
    const DosArchive again = read_dos_archive(alone, format);
    FUZZ_REQUIRE(again.members.size() == 1);
    const DosMember& read = again.members.front();
    FUZZ_REQUIRE(read.size == member.size && read.data_length == member.data_length);
    FUZZ_REQUIRE(read.name.find_first_not_of("M/") == std::string::npos);
  }
  ::unlink(alone.c_str());
}

}  // namespace
}  // namespace karvent

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ::memfd_create("archive", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    for (const karvent::ArchiveFormat format :
         {karvent::ArchiveFormat::kLha, karvent::ArchiveFormat::kArc, karvent::ArchiveFormat::kArj}) {
      karvent::check(path, size, format);
    }
  }
  ::close(fd);
  return 0;
}
