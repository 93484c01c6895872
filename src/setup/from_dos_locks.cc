// SPDX-License-Identifier: MIT
#include "setup/from_dos_locks.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/file_descriptor.h"
#include "base/file_lock.h"
#include "base/own_files.h"
#include "base/whole_files.h"
#include "setup/from_dos_lines.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// Takes the locks a conversion holds while it works, and makes and clears up its work directories.
// Locks gathers open descriptors in fds_ and closes them when it is destroyed, so a lock lasts as
// long as the object does. A WorkDirectory holds a lock on a .lock file inside itself, and
// remove_abandoned_work_directories() tries that same lock to tell a directory in use from one
// left behind. Both sides must therefore agree on the prefix, the six characters after it and the
// name .lock.
constexpr std::string_view kWorkPrefix = "karvent-from-dos-";

fs::path temporary_directory() {
  std::error_code error;
  fs::path temporary = fs::temp_directory_path(error);
  return error ? fs::path("/tmp") : temporary;
}

}  // namespace

Locks::~Locks() {
  // Closing the descriptor is what lets go of the lock; there is no separate unlocking.
  for (const int fd : fds_) ::close(fd);
}

void Locks::take_folder() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw_for_file(errno, "read", "this folder");
  // Stored before the lock is tried, so that the destructor closes it even when fail() throws
  // below.
  fds_.push_back(fd);
  // LOCK_NB makes a held lock an error at once instead of a wait. Only EWOULDBLOCK, another
  // holder, ends the run; after any other flock error it goes on.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    fail("Another karvent --from-dos is converting this folder.",
         "Let it finish, then run karvent --from-dos again if need be.");
  }
}

void Locks::take_config() {
  if (const std::optional<Problem> in_use = config_lock_.take()) {
    fail(in_use->text, "Quit that catalogue first, then run karvent --from-dos again.");
  }
}

void Locks::take_index(const std::string& index) {
  std::error_code error;
  // The canonical path makes two spellings of one file, or a link to it, count as the same index.
  // An index that does not exist gives an error here and is passed over.
  const fs::path file = fs::canonical(index, error);
  if (error || std::find(indexes_.begin(), indexes_.end(), file) != indexes_.end()) return;
  indexes_.push_back(file);
  // Where this fails, as for a file without write permission or a symbolic link, the second open
  // asks only to read and follows links.
  int fd = ::open(index.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) fd = ::open(index.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fds_.push_back(fd);
  if (!lock_whole_file(fd, LockOwner::kOpenFile)) {
    fail(index + in_use_ending(lock_holder(fd, LockOwner::kOpenFile)),
         "Quit that catalogue first, then run karvent --from-dos again.");
  }
}

void lock_indexes(Locks& locks, const Plan& plan) {
  for (const std::string& directory : directories_after_mapping(plan)) {
    locks.take_index(cp437_to_utf8(own_file_path(directory, kIndexFileName)));
  }
}

WorkDirectory::WorkDirectory() {
  // mkdtemp writes the six characters it chose over the X's in this string, so path_ can be set
  // only after the call.
  std::string pattern = (temporary_directory() / (std::string(kWorkPrefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw_for_errno(errno, "make a directory in", "the temporary directory");
  path_ = pattern;
  lock_fd_ = ::open((path_ / ".lock").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (lock_fd_ >= 0) ::flock(lock_fd_, LOCK_EX);
}

WorkDirectory::~WorkDirectory() {
  std::error_code ignored;
  // The directory goes before the lock is closed, so another run that still finds .lock in it
  // finds it held. The error_code form keeps the destructor from throwing.
  fs::remove_all(path_, ignored);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void remove_abandoned_work_directories() {
  std::error_code error;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(temporary_directory(), error), end; !error && it != end; it.increment(error)) {
    // Only a name mkdtemp gives: the prefix and six characters.
    const std::string name = it->path().filename().string();
    if (!name.starts_with(kWorkPrefix) || name.size() != kWorkPrefix.size() + 6 ||
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", kWorkPrefix.size()) !=
            std::string::npos) {
      continue;
    }
    struct stat info;
    // lstat does not follow links, so a symbolic link with a fitting name is not a directory here.
    // Only directories of the effective user go further.
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) continue;
    const FileDescriptor lock(::open((it->path() / ".lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // A run that has just made its directory may not hold its lock yet.
    std::error_code ignored;
    // With a free lock, a directory 5 seconds old stays and one 30 seconds old goes. Where .lock
    // cannot be opened, it must be over a minute old and empty.
    const auto age = now - fs::last_write_time(it->path(), ignored);
    // Without its lock it is only one killed before it made the lock, and
    // then empty: a folder of someone else's is never taken for one.
    const bool abandoned = lock.valid() ? age > std::chrono::seconds(10) && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0
                                        : age > std::chrono::minutes(1) && fs::is_empty(it->path(), ignored);
    if (abandoned) fs::remove_all(it->path(), ignored);
  }
}

}  // namespace karvent
