/*
 * Finds the spelling under which a catalogue file is really on disk, whatever its case. Paths come
 * in and go out in code page 437, while the disk is asked in UTF-8.
 */
#include "app/own_files.h"

#include <sys/stat.h>

#include <optional>

#include "app/program.h"
#include "cmd/dos_names.h"
#include "screen/cp437.h"

namespace karvent {
namespace {

bool exists(const std::string& utf8_path) {
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  struct stat info;
  return ::lstat(utf8_path.c_str(), &info) == 0;
}

}  // namespace

std::string own_file_path(std::string_view prefix, std::string_view name) {
  const std::string written = std::string(prefix) + std::string(name);
  const std::string utf8 = cp437_to_utf8(written);
  // An exact match wins over one that differs in case.
  if (exists(utf8)) return written;
  const cmd::PathParts parts = cmd::split_last_component(utf8);
  const std::optional<std::string> found = cmd::find_ignoring_case(parts.dir, parts.name);
  if (!found) return written;
  const cmd::PathParts written_parts = cmd::split_last_component(written);
  return cmd::join_path(written_parts.dir, utf8_to_cp437(*found));
}

std::string data_archive_path_for(std::string_view prefix) {
  const std::string usual = std::string(prefix) + std::string(kDataArchiveName);
  const std::string archive = own_file_path(prefix, kArchiveFileName);
  // An unchanged name means an exact match or no file at all; both give the usual path.
  if (archive == std::string(prefix) + std::string(kArchiveFileName)) return usual;
  return archive;
}

}  // namespace karvent
