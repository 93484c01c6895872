// SPDX-License-Identifier: MIT
// What a run of --from-dos holds while it works: the locks that keep a
// catalogue and a second run off the folder, and a work directory of its
// own under the system's temporary directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/config_file.h"
#include "setup/from_dos_plan.h"

namespace karvent {

// Files opened and locked for the whole run, so that no catalogue (in this
// folder or another) starts on what is half converted, and no second
// --from-dos runs here at the same time.
class Locks {
 public:
  Locks() = default;
  ~Locks();
  Locks(const Locks&) = delete;
  Locks& operator=(const Locks&) = delete;

  void take_folder();
  void take_config();
  void take_index(const std::string& index);

 private:
  ConfigChangeLock config_lock_;
  std::vector<int> fds_;
  std::vector<std::filesystem::path> indexes_;  // each locked once: a second lock of ours would meet the first
};

// The index of every data directory the configuration names.
void lock_indexes(Locks& locks, const Plan& plan);

// A directory of its own under the system's temporary directory, removed
// with everything in it on every way out but SIGKILL. It holds a lock for
// as long as the run lives, by which a later run tells one a killed run
// left behind.
class WorkDirectory {
 public:
  WorkDirectory();
  ~WorkDirectory();
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int lock_fd_ = -1;
};

// Work directories whose run is gone: named as mkdtemp names them, and the
// lock in them is free, or (killed before it was made) there is none and
// the directory is old and empty.
void remove_abandoned_work_directories();

}  // namespace karvent
