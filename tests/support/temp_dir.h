// SPDX-License-Identifier: MIT
// A fresh directory under /tmp that the test works in; the working directory
// and the directory itself are put back and removed at the end.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace karvent {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Makes it the working directory until the TempDir goes.
  void enter();

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// The working directory's lock file (KARVENT.LCK): it holds no text and,
// once made, stays. The trees the tests compare leave it out; the tests of
// the lock look at it themselves.
bool is_lock_file(const std::filesystem::path& relative_path);

// Every entry under a directory (the working directory by default), by its
// path below it, the lock file left out: "<directory>", "link to " and where it points, or "file: "
// and its bytes; two trees compare equal only where nothing was changed.
std::map<std::string, std::string> tree_here(const std::filesystem::path& top = ".");

}  // namespace karvent
