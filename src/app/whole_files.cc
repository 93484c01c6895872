/*
 * Reads and writes files whole through plain descriptors, and turns every failed system call into
 * a throw that names the action and the path. write_whole_file opens the file, leaves the bytes to
 * write_all and closes it.
 */
#include "app/whole_files.h"

#include <unistd.h>

#include <cerrno>

#include "app/fatal_error.h"
#include "app/file_descriptor.h"
#include "screen/cp437.h"

namespace karvent {
void throw_for_file(int err, const std::string& doing, const std::filesystem::path& path) {
  throw_for_errno(err, doing, utf8_to_cp437(path.string()));
}

std::string read_whole_file(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) throw_for_file(errno, "read", path);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_for_file(errno, "read", path);
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  for (std::size_t written = 0; written < bytes.size();) {
    // A write may take fewer bytes than offered; the next one goes on from there.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_for_file(errno, "write", path);
    // A write of nothing sets no errno; reported as a full disk, it cannot keep the loop turning
    // forever.
    if (n == 0) throw_for_file(ENOSPC, "write", path);
    written += static_cast<std::size_t>(n);
  }
}

void write_whole_file(const std::filesystem::path& path, std::string_view bytes, int flags, mode_t mode) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, mode));
  if (!fd.valid()) throw_for_file(errno, "write", path);
  write_all(fd.get(), bytes, path);
  // Some file systems report a failed write only at close.
  if (fd.close() != 0) throw_for_file(errno, "write", path);
}

}  // namespace karvent
