// SPDX-License-Identifier: MIT
// Another process that holds a write lock on a file (fcntl, the whole
// file) until it is let go, as a second catalogue would.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "catalogue/working_directory_lock.h"

namespace karvent {

class LockingProcess {
 public:
  explicit LockingProcess(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      const char answer = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
      if (::write(ready[1], &answer, 1) != 1) std::_Exit(1);
      char ignored;
      ::close(release_[1]);
      while (::read(release_[0], &ignored, 1) > 0) {
      }
      std::_Exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char answer = 'n';
    if (::read(ready[0], &answer, 1) != 1 || answer != 'y') throw std::runtime_error("the holder could not lock");
    ::close(ready[0]);
  }
  ~LockingProcess() { release(); }
  void release() {
    if (pid_ <= 0) return;
    ::close(release_[1]);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
};

// Another process that holds the working directory's lock as `holder`
// (a catalogue, a conversion) until it is let go.
class WorkingDirectoryHolder {
 public:
  explicit WorkingDirectoryHolder(LockHolder holder) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      WorkingDirectoryLock lock;
      const char answer = lock.take(holder) ? 'n' : 'y';
      if (::write(ready[1], &answer, 1) != 1) std::_Exit(1);
      char ignored;
      ::close(release_[1]);
      while (::read(release_[0], &ignored, 1) > 0) {
      }
      std::_Exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char answer = 'n';
    if (::read(ready[0], &answer, 1) != 1 || answer != 'y') throw std::runtime_error("the holder could not lock");
    ::close(ready[0]);
  }
  ~WorkingDirectoryHolder() {
    ::close(release_[1]);
    ::waitpid(pid_, nullptr, 0);
  }
  WorkingDirectoryHolder(const WorkingDirectoryHolder&) = delete;
  WorkingDirectoryHolder& operator=(const WorkingDirectoryHolder&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
};

// The process that holds a lock on `path`, as a third process sees it.
inline std::optional<pid_t> seen_holder(const std::string& path) {
  int answer[2];
  if (::pipe(answer) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    pid_t holder = 0;
    if (fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) holder = probe.l_pid;
    if (::write(answer[1], &holder, sizeof holder) != sizeof holder) std::_Exit(1);
    std::_Exit(0);
  }
  ::close(answer[1]);
  pid_t holder = 0;
  const bool got = ::read(answer[0], &holder, sizeof holder) == sizeof holder;
  ::close(answer[0]);
  ::waitpid(child, nullptr, 0);
  if (!got || holder == 0) return std::nullopt;
  return holder;
}

}  // namespace karvent
