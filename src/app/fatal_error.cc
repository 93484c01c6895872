#include "app/fatal_error.h"

#include <cerrno>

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

}  // namespace karvent
