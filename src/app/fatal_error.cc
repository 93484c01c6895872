/*
 * Translates system errno values into the catalogue's own error numbers and throws them as
 * FatalError, with or without advice lines.
 */
#include "app/fatal_error.h"

#include <cerrno>
#include <cstring>

namespace karvent {

int error_number_for_errno(int err) {
  using namespace error_number;
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kPathNotFound;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENAMETOOLONG:
      return kBadFileName;
    case EAGAIN:
      return kLocked;
    case ENOMEM:
      return kOutOfMemory;
    case EIO:
      return kDeviceError;
    default:  // EACCES, EPERM, EROFS, EISDIR, EBADF and the rest
      return kAccessDenied;
  }
}

void throw_for_errno(int err) { throw FatalError(error_number_for_errno(err)); }

// The reason is taken from `err`, not from errno, which other calls may have changed by now. A
// full disk or quota adds the second line, which reaches the two that FatalError allows.
void throw_for_errno(int err, const std::string& doing, const std::string& path) {
  std::vector<std::string> advice{"Cannot " + doing + " " + path + ": " + std::strerror(err) + "."};
  if (err == ENOSPC || err == EDQUOT) advice.push_back("The disk is full: make room on it, then start karvent again.");
  throw FatalError(error_number_for_errno(err), std::move(advice));
}

}  // namespace karvent
