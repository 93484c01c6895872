// SPDX-License-Identifier: MIT
// Other processes that hold a lock until they are let go, as a second
// catalogue would, and the holder of a lock as a third process sees it.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "catalogue/working_directory_lock.h"

namespace karvent {

// A child that takes a lock with `take` and holds it until let go: the
// child ends when the pipe to it is closed, and so does the lock.
class HoldingProcess {
 public:
  explicit HoldingProcess(const std::function<bool()>& take) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      const char answer = take() ? 'y' : 'n';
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
  ~HoldingProcess() { release(); }
  HoldingProcess(const HoldingProcess&) = delete;
  HoldingProcess& operator=(const HoldingProcess&) = delete;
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

// Another process that holds a write lock on a file (fcntl, the whole
// file) until it is let go, as a second catalogue would.
class LockingProcess : public HoldingProcess {
 public:
  explicit LockingProcess(const std::string& path)
      : HoldingProcess([&path] {
          const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
          struct flock lock {};
          lock.l_type = F_WRLCK;
          lock.l_whence = SEEK_SET;
          return fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
        }) {}
};

// Another process that holds the working directory's lock as `holder`
// (a catalogue, a conversion) until it is let go.
class WorkingDirectoryHolder : public HoldingProcess {
 public:
  explicit WorkingDirectoryHolder(LockHolder holder)
      : HoldingProcess([holder] {
          // Held until the child ends: never released before.
          static WorkingDirectoryLock lock;
          return !lock.take(holder);
        }) {}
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
