// The files --from-dos changes: each is kept first, as it was, in one backup
// folder of the working directory, and then replaced whole, so that a
// failure at any point leaves either the old file or the new one.
//
// Paths here are UTF-8, relative to the working directory.
#pragma once

#include <filesystem>
#include <string>

namespace karvent {

constexpr std::string_view kBackupFolderName = "from-dos-backup";

class BackupFolder {
 public:
  // Copies the file, with its mode and time stamps, to the same relative
  // path in the backup folder, which is made by the first call:
  // from-dos-backup, or from-dos-backup-2, -3, ... where that exists.
  void keep(const std::filesystem::path& relative_path);

  bool made() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Writes `bytes` to a new file beside `target` and renames it over
// `target`, which keeps its mode.
void replace_file(const std::filesystem::path& target, const std::string& bytes);

// The same with the bytes of the file `source`.
void replace_file_with_copy(const std::filesystem::path& target, const std::filesystem::path& source);

}  // namespace karvent
