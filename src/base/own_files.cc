// SPDX-License-Identifier: MIT
#include "base/own_files.h"

#include <sys/stat.h>

#include <optional>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "base/files.h"

namespace karvent {
// Finds files under a data directory prefix. Prefixes and results stay in code page 437, while
// each question to the disk is asked in UTF-8. An exact match wins over one in another case, and a
// name found in no case comes back as written, ready to be created.
std::string own_file_path(std::string_view prefix, std::string_view name) {
  const std::string written = std::string(prefix) + std::string(name);
  const std::string utf8 = cp437_to_utf8(written);
  if (exists(utf8)) return written;
  const PathParts parts = split_last_component(utf8);
  const std::optional<std::string> found = find_ignoring_case(parts.dir, parts.name);
  if (!found) return written;
  const PathParts written_parts = split_last_component(written);
  // Only the last component takes the spelling on the disk; the folder stays as the caller wrote
  // it.
  return join_path(written_parts.dir, utf8_to_cp437(*found));
}

std::string folder_of_prefix(std::string_view prefix) {
  // The X stands in for a file name: "notes/" becomes "notes/X" in folder "notes", while "notes"
  // becomes "notesX" with no folder.
  const std::string dir = split_last_component(cp437_to_utf8(std::string(prefix) + "X")).dir;
  return dir.empty() ? "." : dir;
}

bool same_data_directory(std::string_view a, std::string_view b) {
  struct stat first;
  struct stat second;
  // A folder that cannot be examined equals nothing, so even two identical prefixes give false
  // then.
  return ::stat(folder_of_prefix(a).c_str(), &first) == 0 && ::stat(folder_of_prefix(b).c_str(), &second) == 0 &&
         same_file(first, second);
}

std::string data_archive_path_for(std::string_view prefix) {
  const std::string usual = std::string(prefix) + std::string(kDataArchiveName);
  const std::string archive = own_file_path(prefix, kArchiveFileName);
  if (archive == std::string(prefix) + std::string(kArchiveFileName)) return usual;
  return archive;
}

}  // namespace karvent
