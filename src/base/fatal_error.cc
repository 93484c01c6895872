// SPDX-License-Identifier: MIT
#include "base/fatal_error.h"

#include <cerrno>
#include <cstring>

#include "base/cp437.h"
#include "base/fitted_text.h"

namespace karvent {

// Turns the errno of a failed system call into an exception. throw_for_errno takes the error
// number and the advice lines from the same errno value and puts both in a FatalError. That keeps
// the lines as given, and advice() or utf8_advice() converts them only when they are asked for.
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

std::vector<std::string> FatalError::advice() const {
  std::vector<std::string> lines;
  for (const std::string& line : advice_) {
    // Conversion comes before fitting: fitted_line counts bytes, and bytes equal columns only in
    // the single-byte code page, not in UTF-8.
    lines.push_back(fitted_line(text_ == Text::kCodePage437 ? line : utf8_to_cp437(line), kLongestAdviceLine));
  }
  return lines;
}

std::vector<std::string> FatalError::utf8_advice() const {
  if (text_ == Text::kUtf8) return advice_;
  std::vector<std::string> lines;
  for (const std::string& line : advice_) lines.push_back(cp437_to_utf8(line));
  return lines;
}

std::vector<std::string> file_failure_advice(int err, const std::string& doing, const std::string& path) {
  std::vector<std::string> advice{"Cannot " + doing + " " + path + ": " + std::strerror(err) + "."};
  if (err == ENOSPC || err == EDQUOT) advice.push_back("The disk is full: make room on it, then start karvent again.");
  return advice;
}

void throw_for_errno(int err, const std::string& doing, const std::string& path) {
  // No Text is passed, so the lines count as code page 437, and utf8_advice() will convert them
  // from it; the path must already be in that encoding.
  throw FatalError(error_number_for_errno(err), file_failure_advice(err, doing, path));
}

}  // namespace karvent
