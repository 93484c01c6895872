// SPDX-License-Identifier: MIT
#include "base/file_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace karvent {
namespace {

struct flock whole_file(short type) {
  struct flock lock {};  // l_pid 0, as a lock of the open file needs
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however long the file grows
  return lock;
}

// Each kind asks with its own command: a lock of the process would
// otherwise meet its own lock of the other kind.
int set_command(LockOwner owner) { return owner == LockOwner::kProcess ? F_SETLK : F_OFD_SETLK; }
int get_command(LockOwner owner) { return owner == LockOwner::kProcess ? F_GETLK : F_OFD_GETLK; }

// The lock a write lock would meet, or nothing where none is in the way.
std::optional<struct flock> lock_in_the_way(int fd, LockOwner owner) {
  struct flock probe = whole_file(F_WRLCK);
  if (::fcntl(fd, get_command(owner), &probe) != 0 || probe.l_type == F_UNLCK) return std::nullopt;
  return probe;
}

}  // namespace

bool lock_whole_file(int fd, LockOwner owner) {
  const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
  struct flock lock = whole_file(mode == O_RDONLY ? F_RDLCK : F_WRLCK);
  if (::fcntl(fd, set_command(owner), &lock) == 0) return true;
  return errno != EAGAIN && errno != EACCES;
}

bool locked_by_another(int fd, LockOwner owner) { return lock_in_the_way(fd, owner).has_value(); }

std::optional<pid_t> lock_holder(int fd, LockOwner owner) {
  const std::optional<struct flock> lock = lock_in_the_way(fd, owner);
  // A lock of an open file names no process (-1).
  if (!lock || lock->l_pid <= 0) return std::nullopt;
  return lock->l_pid;
}

std::string in_use_ending(std::optional<pid_t> holder) {
  std::string text = " is in use by another karvent";
  if (holder) text += " (process " + std::to_string(*holder) + ")";
  return text + ".";
}

std::string quit_first_advice(std::string_view what) {
  return "Quit that catalogue first: only one at a time may use " + std::string(what) + ".";
}

}  // namespace karvent
