// SPDX-License-Identifier: MIT
// The files --from-dos changes: each is kept first, as it was, in one backup
// folder of the working directory, copied to the disk and compared with the
// original before anything changes; each new file is then written in full
// beside the file it replaces and renamed over it, so that at every moment
// either the old file or the new one is there.
//
// Paths here are UTF-8, relative to the working directory.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace karvent {

constexpr std::string_view kBackupFolderName = "from-dos-backup";

class BackupFolder {
 public:
  BackupFolder() = default;
  // One made by an earlier run, to go on with.
  explicit BackupFolder(std::string name) : name_(std::move(name)) {}

  // Makes the folder: from-dos-backup, or from-dos-backup-2, -3, ... where
  // that name (or its journal) exists. keep() makes it where it is not made.
  void make();
  // Copies the file (where a link leads, its target), with its mode and time
  // stamps, to the same relative path in the backup folder, flushes the copy
  // to the disk and compares it with the original.
  void keep(const std::filesystem::path& relative_path);
  // The folder with everything in it, for a run that stops before it
  // changed anything.
  void remove();

  bool made() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// The file a path names, through any symbolic links: what is converted and
// replaced, so that a link stays a link.
std::filesystem::path file_behind(const std::filesystem::path& path);

// Where the new file for `target` is written: beside the file behind it,
// under a name of the program's own.
std::filesystem::path prepared_path(const std::filesystem::path& target);

// Makes prepared_path(target) of `bytes`, with the mode of the file it
// replaces (0666 less the umask for a new one), and flushes it to the disk.
void prepare_bytes(const std::filesystem::path& target, std::string_view bytes);
// The same for one written there already (a zip archive made in place).
void finish_prepared(const std::filesystem::path& target);

// Renames the prepared file over the file behind `target`, unless that
// was done already; flushes the directory.
void put_in_place(const std::filesystem::path& target);

// Both at once.
void replace_file(const std::filesystem::path& target, const std::string& bytes);

// Copies the contents of `from` to the new file `to`, a block at a time.
void copy_file_contents(const std::filesystem::path& from, const std::filesystem::path& to, mode_t mode = 0666);
bool same_contents(const std::filesystem::path& a, const std::filesystem::path& b);
void sync_directory(const std::filesystem::path& directory);

}  // namespace karvent
