// SPDX-License-Identifier: MIT
#include "entries/unstored_texts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/program.h"
#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/file_descriptor.h"
#include "base/files.h"
#include "base/own_files.h"
#include "entries/sequence_failures.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

constexpr size_t kShortestPath = 12;  // "..." and enough of the end to tell the file
constexpr int kNoneParked = -1;

std::string digits(int n) { return std::to_string(n); }

// The suffix of a parked name of the entry whose digits are `number`: 0
// for "12", k for "12.k" (k from 1, written without leading zeros); nothing
// for any other name.
std::optional<int> suffix_of(std::string_view name, std::string_view number) {
  if (!name.starts_with(number)) return std::nullopt;
  std::string_view rest = name.substr(number.size());
  if (rest.empty()) return 0;
  if (rest.size() < 2 || rest.size() > 10 || rest.front() != '.' || rest[1] == '0') return std::nullopt;
  rest.remove_prefix(1);
  int suffix = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), suffix);
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return suffix;
}

std::string parked_name(int n, int suffix) { return suffix == 0 ? digits(n) : digits(n) + "." + digits(suffix); }

[[noreturn]] void fail(int err, const std::string& doing, const std::string& path,
                       const std::string& second_line = "") {
  const std::string reason = std::strerror(err);
  const size_t fixed = ("Cannot " + doing + " : " + reason + ".").size();
  const size_t room = fixed + kShortestPath < kLongestAdviceLine ? kLongestAdviceLine - fixed : kShortestPath;
  std::vector<std::string> advice{"Cannot " + doing + " " + fitted_to(path, room) + ": " + reason + "."};
  if (!second_line.empty()) advice.push_back(second_line);
  throw FatalError(error_number_for_errno(err), advice);
}

std::string text_still_here(int n) {
  return "Your text is still in the file " + digits(n) + " of the working directory.";
}

// The highest suffix taken by any file of entry n in the folder, and the
// highest that a plain file holds.
struct Suffixes {
  int highest_taken = kNoneParked;
  int highest_plain = kNoneParked;
};

// One reading of the folder for all the entries a command works on.
std::vector<Suffixes> suffixes_in(const std::string& folder, std::initializer_list<int> numbers) {
  std::vector<Suffixes> found(numbers.size());
  DIR* listing = ::opendir(cp437_to_utf8(folder).c_str());
  if (listing == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return found;
    fail(errno, "read the folder", folder);
  }
  std::vector<std::string> numbers_as_digits;
  for (const int n : numbers) numbers_as_digits.push_back(digits(n));
  const int folder_fd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    for (size_t k = 0; k < numbers_as_digits.size(); ++k) {
      const std::optional<int> suffix = suffix_of(entry->d_name, numbers_as_digits[k]);
      if (!suffix) continue;
      found[k].highest_taken = std::max(found[k].highest_taken, *suffix);
      struct stat info;
      if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
        found[k].highest_plain = std::max(found[k].highest_plain, *suffix);
      }
    }
  }
  ::closedir(listing);
  return found;
}

// Copies the bytes of `from` into a new file `to`; false with errno set.
bool copy_into_new_file(const std::string& from, const std::string& to) {
  FileDescriptor source(::open(cp437_to_utf8(from).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!source.valid()) return false;
  FileDescriptor target(::open(cp437_to_utf8(to).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!target.valid()) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || (got > 0 && !write_all(target.get(), std::string_view(buffer, static_cast<size_t>(got))))) {
      const int err = errno;
      ::unlink(cp437_to_utf8(to).c_str());
      errno = err;
      return false;
    }
    if (got == 0) break;
  }
  if (::fsync(target.get()) != 0 || target.close() != 0) {
    const int err = errno;
    ::unlink(cp437_to_utf8(to).c_str());
    errno = err;
    return false;
  }
  return true;
}

// A second name for the file that never replaces one: a hard link where
// the file system has them, a copy across file systems. False with EEXIST
// when `to` is taken.
bool add_name(const std::string& from, const std::string& to) {
  if (::link(cp437_to_utf8(from).c_str(), cp437_to_utf8(to).c_str()) == 0) return true;
  if (errno != EXDEV && errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return false;
  return copy_into_new_file(from, to);
}

void remove_or_fail(const std::string& path, const std::string& doing) {
  if (::unlink(cp437_to_utf8(path).c_str()) != 0 && errno != ENOENT) fail(errno, doing, path);
}

std::optional<struct stat> working_copy_status(int n) {
  struct stat info;
  if (::lstat(digits(n).c_str(), &info) == 0) return info;
  if (errno != ENOENT) fail(errno, "look at the file", digits(n));
  return std::nullopt;
}

// What an extract made, of any kind: a link is removed, not followed.
void remove_whatever_is_there(int n) {
  std::error_code error;
  std::filesystem::remove_all(digits(n), error);
  if (error) fail(error.value(), "remove the file", digits(n));
}

std::string with_path(std::string_view before, const std::string& path, std::string_view after) {
  const size_t fixed = before.size() + after.size();
  return std::string(before) + fitted_to(path, kLongestMessage - fixed) + std::string(after);
}

}  // namespace

std::string unstored_folder(const Program& program) {
  return own_file_path(program.current_data_directory, kUnstoredFolderName) + "/";
}

std::optional<std::string> newest_unstored_text(const Program& program, int n) {
  const std::string folder = unstored_folder(program);
  const int newest = suffixes_in(folder, {n}).front().highest_plain;
  if (newest == kNoneParked) return std::nullopt;
  return folder + parked_name(n, newest);
}

std::string park_working_copy(const Program& program, int n) {
  const std::string folder = unstored_folder(program);
  if (::mkdir(cp437_to_utf8(folder).c_str(), 0777) != 0 && errno != EEXIST) {
    fail(errno, "make the folder", folder, text_still_here(n));
  }
  // Past the highest name taken, so that the newest always has the highest.
  for (int suffix = suffixes_in(folder, {n}).front().highest_taken + 1;; ++suffix) {
    const std::string parked = folder + parked_name(n, suffix);
    if (add_name(digits(n), parked)) {
      remove_or_fail(digits(n), "remove the file");
      return parked;
    }
    if (errno != EEXIST) fail(errno, "keep the text in", parked, text_still_here(n));
  }
}

void park_again(const std::string& parked, int n) {
  if (::rename(digits(n).c_str(), cp437_to_utf8(parked).c_str()) == 0) return;
  if (errno != EXDEV) fail(errno, "keep the text in", parked, text_still_here(n));
  // Across file systems: a whole copy beside it first, so that one of the
  // two texts is complete at every moment.
  const std::string beside = parked + ".new";
  remove_or_fail(beside, "remove the file");
  if (!copy_into_new_file(digits(n), beside)) fail(errno, "keep the text in", beside, text_still_here(n));
  if (::rename(cp437_to_utf8(beside).c_str(), cp437_to_utf8(parked).c_str()) != 0) {
    fail(errno, "keep the text in", parked, text_still_here(n));
  }
  remove_or_fail(digits(n), "remove the file");
}

void copy_to_working_copy(const std::string& parked, int n) {
  if (!copy_into_new_file(parked, digits(n))) fail(errno, "copy the unstored text", parked);
}

void remove_unstored_text(const std::string& parked) { remove_or_fail(parked, "remove the stored text"); }

bool clear_the_way(Program& program, std::initializer_list<int> numbers) {
  for (const int n : numbers) {
    const std::optional<struct stat> info = working_copy_status(n);
    if (!info) continue;
    if (!S_ISREG(info->st_mode)) {
      show_message(program, "   The " + digits(n) + " here is not a plain file; move it away and try again.");
      return false;
    }
    const std::string parked = park_working_copy(program, n);
    report_failure(program, with_path("   The file " + digits(n) + " here was moved to ", parked, "."));
  }
  return true;
}

bool refused_for_unstored_text(Program& program, std::initializer_list<int> numbers) {
  const std::string folder = unstored_folder(program);
  const std::vector<Suffixes> found = suffixes_in(folder, numbers);
  for (size_t k = 0; k < found.size(); ++k) {
    if (found[k].highest_plain == kNoneParked) continue;
    const int n = numbers.begin()[k];
    const std::string parked = folder + parked_name(n, found[k].highest_plain);
    show_message(program, with_path("   ", parked, " was not stored; E " + digits(n) + " stores it."));
    return true;
  }
  return false;
}

bool extract_gave_a_plain_file(Program& program, int n) {
  const std::optional<struct stat> info = working_copy_status(n);
  if (!info || S_ISREG(info->st_mode)) return true;
  remove_whatever_is_there(n);
  show_message(program, "   The extracted " + digits(n) + " is not a plain file; it was removed, nothing run.");
  return false;
}

void remove_partial_working_copy(int n) {
  if (working_copy_status(n)) remove_whatever_is_there(n);
}

std::string store_failed_text_parked(int n, const std::string& parked) {
  return with_path("   Storing " + digits(n) + " failed; your text is kept in ", parked, ".");
}

std::string editing_unstored_text(const std::string& parked) {
  return with_path("   Editing ", parked, ", the text not yet stored.");
}

}  // namespace karvent
