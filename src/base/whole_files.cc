// SPDX-License-Identifier: MIT
#include "base/whole_files.h"

#include <unistd.h>

#include <cerrno>

#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/file_descriptor.h"
#include "base/files.h"

namespace karvent {
// Moves whole files through raw descriptors; a failing system call in any of these functions ends
// here, where its errno becomes a FatalError whose text is marked UTF-8, as the path goes in
// unconverted.
void throw_for_file(int err, const std::string& doing, const std::filesystem::path& path) {
  throw FatalError(error_number_for_errno(err), file_failure_advice(err, doing, path.string()),
                   FatalError::Text::kUtf8);
}

std::string read_whole_file(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) throw_for_file(errno, "read", path);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    // A signal may interrupt the read before any byte arrives; nothing is lost, so it is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_for_file(errno, "read", path);
    if (n == 0) return bytes;
    // A read may fill only part of the buffer, so n counts: 70000 bytes take at least two reads.
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

void write_all_or_throw(int fd, std::string_view bytes, const std::filesystem::path& path) {
  if (!write_all(fd, bytes)) throw_for_file(errno, "write", path);
}

void write_whole_file(const std::filesystem::path& path, std::string_view bytes, int flags, mode_t mode) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, mode));
  if (!fd.valid()) throw_for_file(errno, "write", path);
  write_all_or_throw(fd.get(), bytes, path);
  // Some file systems report a failed write only at close.
  if (fd.close() != 0) throw_for_file(errno, "write", path);
}

}  // namespace karvent
