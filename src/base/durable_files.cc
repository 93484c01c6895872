// SPDX-License-Identifier: MIT
#include "base/durable_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>

#include "base/fatal_error.h"
#include "base/file_descriptor.h"
#include "base/files.h"
#include "base/whole_files.h"

namespace karvent {
namespace {

// A file system that cannot sync a folder (or this kind of file) has
// nothing more to write: that is no failure.
bool synced(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// What went wrong while the new file was filled: the errno, and the file
// it concerns where that is not the one being written.
struct FillFailure {
  int err = 0;
  std::string path;
};

// Writes the new file beside `path` with `fill`, then renames it into place.
void write_beside(const std::string& path, const std::function<std::optional<FillFailure>(int)>& fill) {
  std::string temporary = folder_of(path) + "/.karvent-new-XXXXXX";
  FileDescriptor fd(::mkstemp(temporary.data()));
  if (!fd.valid()) throw_for_file(errno, "write a file in", folder_of(path));
  const auto fail = [&](const FillFailure& failure) {
    ::unlink(temporary.c_str());
    throw_for_file(failure.err, failure.path.empty() ? "write" : "read", failure.path.empty() ? path : failure.path);
  };
  // mkstemp makes the file for its owner alone; a kept file is as any other.
  ::fchmod(fd.get(), 0666 & ~current_umask());
  if (std::optional<FillFailure> failure = fill(fd.get())) fail(*failure);
  if (!synced(fd.get()) || fd.close() != 0) fail({errno, ""});
  if (::rename(temporary.c_str(), path.c_str()) != 0) fail({errno, ""});
  sync_directory(folder_of(path));
}

}  // namespace

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void sync_directory(const std::string& directory) {
  FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid() || !synced(fd.get())) throw_for_file(errno, "write", directory);
}

void replace_file_durably(const std::string& path, std::string_view bytes) {
  write_beside(path, [bytes](int fd) -> std::optional<FillFailure> {
    if (write_all(fd, bytes)) return std::nullopt;
    return FillFailure{errno, ""};
  });
}

void copy_file_durably(const std::string& source, const std::string& path) {
  FileDescriptor from(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!from.valid()) throw_for_file(errno, "read", source);
  write_beside(path, [&](int fd) -> std::optional<FillFailure> {
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(from.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return FillFailure{errno, source};
      if (got == 0) return std::nullopt;
      if (!write_all(fd, std::string_view(buffer, static_cast<size_t>(got)))) return FillFailure{errno, ""};
    }
  });
}

}  // namespace karvent
