// SPDX-License-Identifier: MIT
#include "setup/from_dos_archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fatal_error.h"
#include "base/files.h"
#include "base/whole_files.h"

namespace karvent {

// Gives the readers of archive formats byte ranges of a file that stays open, and one wording for
// damage. The constructor opens the file and notes its size, against which read_some and read
// measure every range; a system error and a damaged archive are reported differently.
void throw_damaged_archive(const std::filesystem::path& archive, std::string_view what, const std::string& why) {
  throw FatalError(error_number::kAccessDenied,
                   {archive.string() + " is damaged: it cannot be read as " + std::string(what) + ": " + why + "."},
                   FatalError::Text::kUtf8);
}

ArchiveFile::ArchiveFile(const std::filesystem::path& path, std::string_view what)
    : path_(path), what_(what), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (!fd_.valid()) throw_for_file(errno, "read", path);
  struct stat info;
  if (::fstat(fd_.get(), &info) != 0) throw_for_file(errno, "read", path);
  size_ = static_cast<std::uint64_t>(info.st_size);
}

// At or past the end the answer is empty, not an error. With a size of 100, asking for 5 bytes at
// 98 gives 2.
std::string ArchiveFile::read_some(std::uint64_t offset, std::uint64_t length) const {
  if (offset >= size_) return "";
  std::string bytes(std::min(length, size_ - offset), '\0');
  const std::optional<std::size_t> done = read_at(fd_.get(), bytes.data(), bytes.size(), offset);
  if (!done) throw_for_file(errno, "read", path_);
  bytes.resize(*done);
  return bytes;
}

std::string ArchiveFile::read(std::uint64_t offset, std::uint64_t length) const {
  // Written as a subtraction because offset + length could overflow with a length taken from a
  // damaged header; the first test keeps the subtraction from wrapping.
  if (offset > size_ || length > size_ - offset) damaged("it ends too early");
  std::string bytes = read_some(offset, length);
  // The file may have become shorter since its size was noted.
  if (bytes.size() != length) damaged("it ends too early");
  return bytes;
}

void ArchiveFile::damaged(const std::string& why) const { throw_damaged_archive(path_, what_, why); }

}  // namespace karvent
