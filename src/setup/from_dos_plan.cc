// SPDX-License-Identifier: MIT
#include "setup/from_dos_plan.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "base/fatal_error.h"
#include "base/files.h"
#include "base/whole_files.h"

namespace karvent {

namespace fs = std::filesystem;

// Raises the conversion's failures and answers what it asks about paths. The two tests return
// false where stat fails, so false can also mean a missing file, whereas working_folder() and
// real_path() throw.
void fail(const std::string& line, const std::string& advice) {
  std::vector<std::string> lines{line};
  if (!advice.empty()) lines.push_back(advice);
  throw FatalError(error_number::kAccessDenied, std::move(lines), FatalError::Text::kUtf8);
}

bool is_regular_file(const std::string& utf8_path) {
  struct stat info;
  return ::stat(utf8_path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_read_only(const fs::path& path) {
  struct stat info;
  // All three write bits must be off: 0444 is read-only, 0644 is not. The mode is that of a link's
  // target, since stat follows links.
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

fs::path working_folder() {
  const std::optional<std::string> here = working_directory();
  if (!here) throw_for_file(errno, "find", "the working directory");
  return *here;
}

fs::path real_path(const fs::path& path) {
  std::error_code error;
  // canonical needs every part of the path to exist, so a missing file ends in the throw below.
  fs::path real = fs::canonical(path, error);
  if (error) throw_for_file(error.value(), "find", path);
  return real;
}

}  // namespace karvent
