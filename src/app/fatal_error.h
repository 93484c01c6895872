// The one way a failure leaves the place where it happens: thrown there,
// caught once in main, which runs the fatal error exit with its number.
#pragma once

#include <stdexcept>
#include <string>

namespace karvent {

// The catalogue's error numbers that its own operations can meet.
namespace error_number {
constexpr int kCannotStartInterpreter = 5;
constexpr int kOutOfMemory = 7;
constexpr int kFileNotFound = 53;
constexpr int kDiskFull = 61;
constexpr int kReadPastEnd = 62;
constexpr int kBadFileName = 64;
constexpr int kTooManyFiles = 67;
constexpr int kLocked = 70;
constexpr int kAccessDenied = 75;
constexpr int kPathNotFound = 76;
constexpr int kDeviceError = 57;
}  // namespace error_number

class FatalError : public std::runtime_error {
 public:
  explicit FatalError(int number)
      : std::runtime_error("error code " + std::to_string(number)), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

// The error number for an errno of a file operation. ENOENT means a missing
// directory here: the files the catalogue opens are created when missing,
// and the one that is only read (the configuration file) maps it itself.
int error_number_for_errno(int err);

[[noreturn]] void throw_for_errno(int err);

}  // namespace karvent
