// SPDX-License-Identifier: MIT
// One catalogue per working directory, whatever an editor does to
// KARVENT.CFG: the working copies of the texts live there, so a second
// catalogue (or a conversion) there would extract over, and delete, the
// working copies of the first.
//
// The lock is an open file description lock on KARVENT.LCK in the working
// directory, a file nothing renames or replaces (an editor that saves
// KARVENT.CFG by renaming a new file over it would take a lock on
// KARVENT.CFG away with the old file). It goes with the holder, however
// it ends, and no program the holder starts holds it. The file says who
// holds it, so that the refusal names the holder as it is.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/own_files.h"
#include "base/problem.h"

namespace karvent {

enum class LockHolder { kCatalogue, kConversion, kInit };

class WorkingDirectoryLock {
 public:
  WorkingDirectoryLock() = default;
  ~WorkingDirectoryLock();
  WorkingDirectoryLock(const WorkingDirectoryLock&) = delete;
  WorkingDirectoryLock& operator=(const WorkingDirectoryLock&) = delete;

  // Takes the lock as `holder`, making KARVENT.LCK where it is missing
  // unless `only_where_there`. Where another holds it, the problem names the
  // file and the holder (UTF-8), and nothing is taken. A working directory
  // where the file cannot be made throws FatalError.
  [[nodiscard]] std::optional<Problem> take(LockHolder holder, bool only_where_there = false);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Who holds the working directory's lock now, in words ("another karvent,
// process 812"; "a --from-dos conversion, process 812"); nothing where no
// one does. For the readers, which take no lock.
std::optional<std::string> working_directory_holder();

}  // namespace karvent
