// The one way a failure leaves the place where it happens: thrown there,
// caught once in main, which runs the fatal error exit with its number.
#pragma once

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

class FatalError : public std::runtime_error {
 public:
  // `advice`: at most two plain lines (code page 437) that name the cause
  // and the fix, where the place that fails knows them; the fatal error exit
  // shows them below its screen.
  explicit FatalError(int number, std::vector<std::string> advice = {})
      : std::runtime_error("error code " + std::to_string(number)), number_(number), advice_(std::move(advice)) {}
  int number() const { return number_; }
  const std::vector<std::string>& advice() const { return advice_; }

 private:
  int number_;
  std::vector<std::string> advice_;
};

// The error number for an errno of a file operation. ENOENT means a missing
// directory here: the files the catalogue opens are created when missing,
// and the one that is only read (the configuration file) maps it itself.
int error_number_for_errno(int err);

[[noreturn]] void throw_for_errno(int err);

// The same, with the advice line "Cannot <doing> <path>: <the system's
// reason>." (`path` in code page 437).
[[noreturn]] void throw_for_errno(int err, const std::string& doing, const std::string& path);

}  // namespace karvent
