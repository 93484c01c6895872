// SPDX-License-Identifier: MIT
#include "base/files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace karvent {

// Asks the system about paths and moves whole buffers through open descriptors. Failure comes back
// as false or an empty optional, and the two transfer loops leave errno set for the caller to
// read.
bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool is_directory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::optional<std::string> working_directory() {
  // Given a null buffer and size 0, glibc allocates room for the path itself, so the result must
  // be released with free.
  char* path = ::getcwd(nullptr, 0);
  if (path == nullptr) return std::nullopt;
  std::string here(path);
  std::free(path);
  return here;
}

std::optional<std::size_t> read_at(int fd, char* into, std::size_t count, std::uint64_t offset) {
  std::size_t filled = 0;
  while (filled < count) {
    // pread does not move the descriptor's position, so each round adds what is already filled to
    // the offset.
    const ssize_t got = ::pread(fd, into + filled, count - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      // A write that returns 0 sets no errno, so the caller would read a stale one.
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace karvent
