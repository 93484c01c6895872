// SPDX-License-Identifier: MIT
#include "support/temp_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace karvent {

TempDir::TempDir() {
  // mkdtemp writes the name it chose over the X's in this buffer, so path_ can only be taken from
  // it after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "karvent-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The working directory is left before it is removed. Errors go to a code because a destructor
  // must not throw.
  if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
  // A test may have taken the owner's rights away, and without them the entries could not be
  // removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::enter() {
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool is_lock_file(const std::filesystem::path& relative_path) { return relative_path == "KARVENT.LCK"; }

std::map<std::string, std::string> tree_here(const std::filesystem::path& top) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (const auto& item : fs::recursive_directory_iterator(top)) {
    const std::string name = item.path().lexically_relative(top).string();
    if (is_lock_file(name)) continue;
    // Asked first, because is_directory follows links: a link to a directory would otherwise be
    // listed as one.
    if (item.is_symlink()) {
      tree[name] = "link to " + fs::read_symlink(item.path()).string();
    } else {
      tree[name] = item.is_directory() ? "<directory>" : "file: " + read_file(item.path());
    }
  }
  return tree;
}

}  // namespace karvent
