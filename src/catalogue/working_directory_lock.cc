// SPDX-License-Identifier: MIT
#include "catalogue/working_directory_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "base/fatal_error.h"
#include "base/file_lock.h"
#include "base/files.h"
#include "base/whole_files.h"

namespace karvent {
namespace {

// Writer and reader meet in this table: take() writes `word` into the lock file and holder_words
// looks it up again to find `words`. A `word` must hold no blank, because the reader cuts the
// content at the first one.
struct HolderName {
  LockHolder holder;
  std::string_view word;   // in the file
  std::string_view words;  // in a refusal
};
constexpr HolderName kHolders[] = {
    {LockHolder::kCatalogue, "catalogue", "another karvent"},
    {LockHolder::kConversion, "conversion", "a --from-dos conversion"},
    {LockHolder::kInit, "init", "a karvent --init"},
};

// Used for messages only; the opens use the bare name. Where the working directory cannot be told,
// that bare name stands in, and a directory of "/" gets no second slash.
std::string whole_path() {
  const std::optional<std::string> cwd = working_directory();
  const std::string name(kLockFileName);
  if (!cwd) return name;
  return *cwd + (cwd->ends_with('/') ? "" : "/") + name;
}

// "catalogue 812": what the holder wrote into the file.
std::string holder_words(int fd) {
  char text[128];
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  // A failed or empty read becomes empty content, which ends below as plain "another karvent"
  // instead of an error.
  const std::string_view content(text, got > 0 ? static_cast<size_t>(got) : 0);
  const size_t blank = content.find(' ');
  std::string_view words = "another karvent";
  for (const HolderName& name : kHolders) {
    if (content.substr(0, blank) == name.word) words = name.words;
  }
  if (blank == std::string_view::npos) return std::string(words);
  std::string_view digits = content.substr(blank + 1);
  digits = digits.substr(0, digits.find('\n'));
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // The process is named only when the whole rest of the line is a positive number: "catalogue
  // 812\n" gives "another karvent, process 812", while "catalogue 812x" or "catalogue 0" gives
  // just "another karvent".
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::string(words);
  return std::string(words) + ", process " + std::to_string(pid);
}

std::string_view file_word(LockHolder holder) {
  for (const HolderName& name : kHolders) {
    if (name.holder == holder) return name.word;
  }
  return "";
}

}  // namespace

WorkingDirectoryLock::~WorkingDirectoryLock() { release(); }

std::optional<Problem> WorkingDirectoryLock::take(LockHolder holder, bool only_where_there) {
  // A lock still held here belongs to another open of the same file, so the new open would be
  // refused by this object's own lock.
  release();
  const std::string name(kLockFileName);
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (only_where_there ? 0 : O_CREAT);
  int fd = ::open(name.c_str(), flags, 0666);
  // A working directory this user may not write: no working copy can be
  // made there, so nothing can be lost by a second catalogue; one that can
  // write holds a write lock, which a read lock here keeps out and meets.
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Success without a lock: held() stays false, so callers must not read an empty result as
    // "held".
    if (fd < 0 && errno == ENOENT) return std::nullopt;
  }
  if (fd < 0) {
    if (only_where_there && errno == ENOENT) return std::nullopt;
    throw_for_file(errno, "open", whole_path());
  }
  if (!lock_whole_file(fd, LockOwner::kOpenFile)) {
    // Read before the close, while the descriptor is still at hand; fd_ is untouched, so nothing
    // counts as held.
    const std::string held_by = holder_words(fd);
    ::close(fd);
    return Problem{whole_path() + " is held by " + held_by + "."};
  }
  // Stored before the write below, so that when the write throws, release() still closes the
  // descriptor.
  fd_ = fd;
  if ((::fcntl(fd_, F_GETFL) & O_ACCMODE) == O_RDONLY) return std::nullopt;
  const std::string content = std::string(file_word(holder)) + " " + std::to_string(::getpid()) + "\n";
  // Emptied only once the lock is ours: O_TRUNC at the open would wipe the present holder's name
  // before the refusal could read it.
  if (::ftruncate(fd_, 0) != 0 || !write_all(fd_, content)) throw_for_file(errno, "write", whole_path());
  return std::nullopt;
}

void WorkingDirectoryLock::release() {
  // Closing the one descriptor gives up the lock.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::string> working_directory_holder() {
  const int fd = ::open(std::string(kLockFileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> holder;
  // The text alone proves nothing, since release() leaves it in the file; only a lock that is held
  // makes it true.
  if (locked_by_another(fd, LockOwner::kOpenFile)) holder = holder_words(fd);
  ::close(fd);
  return holder;
}

}  // namespace karvent
