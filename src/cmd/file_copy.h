// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace karvent::cmd {

enum class CopyFailure { kNone, kSource, kTarget, kSameFile };

struct CopyResult {
  CopyFailure failure = CopyFailure::kNone;
  int error = 0;  // errno of the failed call
};

// Copies the bytes of `source` into `target` exactly, replacing what the
// target held, and gives it the source's access and modification times, as
// DOS COPY kept a file's date; a new target gets the source's permission
// bits, as cp gives.
// A target left incomplete by a failure is removed, so that no one takes it
// for a whole copy.
CopyResult copy_file(const std::string& source, const std::string& target);

}  // namespace karvent::cmd
