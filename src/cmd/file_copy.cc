// SPDX-License-Identifier: MIT
#include "cmd/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_descriptor.h"
#include "base/files.h"

namespace karvent::cmd {

namespace {

CopyResult copy_bytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return {CopyFailure::kSource, errno};
    }
    if (got == 0) return {};
    if (!write_all(to, std::string_view(buffer, static_cast<std::size_t>(got)))) return {CopyFailure::kTarget, errno};
  }
}

}  // namespace

CopyResult copy_file(const std::string& source, const std::string& target) {
  FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from.valid()) return {CopyFailure::kSource, errno};
  struct stat source_info;
  if (::fstat(from.get(), &source_info) != 0) return {CopyFailure::kSource, errno};
  if (S_ISDIR(source_info.st_mode)) return {CopyFailure::kSource, EISDIR};

  // Opening the target truncates it, which would destroy a source that is
  // the same file under another name.
  struct stat target_info;
  if (::stat(target.c_str(), &target_info) == 0 && same_file(source_info, target_info)) {
    return {CopyFailure::kSameFile, 0};
  }

  FileDescriptor to(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, source_info.st_mode & 0777));
  if (!to.valid()) return {CopyFailure::kTarget, errno};

  CopyResult result = copy_bytes(from.get(), to.get());
  // The copy keeps the source's date and time, as DOS COPY did. Where they
  // cannot be set (a target someone else owns), the copy is still whole.
  const timespec times[2] = {source_info.st_atim, source_info.st_mtim};
  if (result.failure == CopyFailure::kNone) ::futimens(to.get(), times);
  if (to.close() != 0 && result.failure == CopyFailure::kNone) {
    result = {CopyFailure::kTarget, errno};
  }
  if (result.failure != CopyFailure::kNone) ::unlink(target.c_str());
  return result;
}

}  // namespace karvent::cmd
