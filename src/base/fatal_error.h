// SPDX-License-Identifier: MIT
// The one way a failure leaves the place where it happens: thrown there,
// caught once in main, which runs the fatal error exit with its number.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace karvent {

// The catalogue's error numbers that its own operations can meet.
namespace error_number {
constexpr int kCannotStartInterpreter = 5;
constexpr int kOutOfMemory = 7;
constexpr int kNoRoomForText = 14;
constexpr int kFileNotFound = 53;
constexpr int kDeviceError = 57;
constexpr int kDiskFull = 61;
constexpr int kReadPastEnd = 62;
constexpr int kBadFileName = 64;
constexpr int kTooManyFiles = 67;
constexpr int kLocked = 70;
constexpr int kAccessDenied = 75;
constexpr int kPathNotFound = 76;
}  // namespace error_number

// The catalogue's screen is this wide; an advice line longer would wrap.
constexpr size_t kLongestAdviceLine = 80;

class FatalError : public std::runtime_error {
 public:
  // How the advice lines are written: the catalogue's own text is code page
  // 437, as its screen shows it; --init and --from-dos, which print on a
  // Linux terminal, write theirs in UTF-8, so that a path in characters code
  // page 437 lacks is named as it is.
  enum class Text { kCodePage437, kUtf8 };

  // `advice`: at most two plain lines that name the cause and the fix, where
  // the place that fails knows them; the fatal error exit shows them below
  // its screen.
  explicit FatalError(int number, std::vector<std::string> advice = {}, Text text = Text::kCodePage437)
      : std::runtime_error("error code " + std::to_string(number)),
        number_(number),
        advice_(std::move(advice)),
        text_(text) {}
  int number() const { return number_; }
  // For the catalogue's screen: each line fitted to its 80 columns.
  std::vector<std::string> advice() const;
  // For standard error.
  std::vector<std::string> utf8_advice() const;

 private:
  int number_;
  std::vector<std::string> advice_;
  Text text_;
};

// The error number for an errno of a file operation. ENOENT means a missing
// directory here: the files the catalogue opens are created when missing,
// and the one that is only read (the configuration file) maps it itself.
int error_number_for_errno(int err);

// The advice for a failed file operation: "Cannot <doing> <path>: <the
// system's reason>.", and what to do where the disk is full.
std::vector<std::string> file_failure_advice(int err, const std::string& doing, const std::string& path);

// FatalError with that advice, `path` in code page 437.
[[noreturn]] void throw_for_errno(int err, const std::string& doing, const std::string& path);

}  // namespace karvent
