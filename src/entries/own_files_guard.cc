// SPDX-License-Identifier: MIT
#include "entries/own_files_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "base/files.h"
#include "base/own_files.h"
#include "catalogue/program.h"
#include "entries/initialise_index.h"
#include "entries/journal.h"
#include "entries/parked_texts.h"
#include "entries/versions_folder.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRefusalEnd = " is one of the catalogue's own files.";
constexpr int kMostLinksFollowed = 40;  // as the kernel's own limit

std::optional<struct stat> status_of(const std::string& path) {
  struct stat info;
  if (::stat(path.empty() ? "." : path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

// A symlink that points at nothing yet is opened through: the file is made
// where its chain of links ends.
std::string end_of_links(std::string path) {
  for (int k = 0; k < kMostLinksFollowed; ++k) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) return path;
    target.resize(static_cast<size_t>(length));
    if (target.empty() || target.front() == '/') {
      path = target;
    } else {
      path = join_path(split_last_component(path).dir, target);
    }
  }
  return path;
}

// The same file where both exist; otherwise, or also, the same name in any
// case in the same directory, which covers a file still to be made and
// another case of an own file's name.
bool same_place(const std::string& target, const std::string& own) {
  const std::optional<struct stat> target_file = status_of(target);
  const std::optional<struct stat> own_file = status_of(own);
  if (target_file && own_file && same_file(*target_file, *own_file)) return true;
  const PathParts target_parts = split_last_component(target);
  const PathParts own_parts = split_last_component(own);
  if (!equals_ignoring_case(target_parts.name, own_parts.name)) return false;
  const std::optional<struct stat> target_directory = status_of(target_parts.dir);
  const std::optional<struct stat> own_directory = status_of(own_parts.dir);
  return target_directory && own_directory && same_file(*target_directory, *own_directory);
}

// Each as the catalogue or its archiver names it; the archive also bare,
// since unzip takes a file KARDATA for the archive before KARDATA.zip.
std::vector<std::string> own_files(const Program& program) {
  std::vector<std::string> files{std::string(kConfigFileName), std::string(kLockFileName),
                                 std::string(kJournalFileName)};
  for (const std::string& journal : program.pending_journals) files.push_back(journal);
  for (const std::string& prefix : program.data_directories) {
    for (const std::string_view name : {kIndexFileName, kKillFileName, kArchiveFileName, kDataArchiveName}) {
      files.push_back(cp437_to_utf8(prefix + std::string(name)));
    }
  }
  return files;
}

// Every file in a folder of unstored texts or of kept versions is the only
// copy of a text.
bool inside_a_folder_of_texts(const Program& program, const std::string& target) {
  std::error_code error;
  const fs::path directory = fs::weakly_canonical(fs::absolute(split_last_component(target).dir, error), error);
  if (error) return false;
  for (const std::string& prefix : program.data_directories) {
    for (const std::string_view name : {kUnstoredFolderName, kVersionsFolderName}) {
      const fs::path folder =
          fs::weakly_canonical(fs::absolute(cp437_to_utf8(own_file_path(prefix, name)), error), error);
      if (error) continue;
      const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), directory.begin(), directory.end());
      if (end == folder.end()) return true;
    }
  }
  return false;
}

std::string outgoing_target(std::string_view outgoing_name, int n) {
  return end_of_links(copy_destination(std::to_string(n), cp437_to_utf8(outgoing_name)));
}

}  // namespace

bool names_an_own_file(const Program& program, std::string_view outgoing_name, int n) {
  const std::string target = outgoing_target(outgoing_name, n);
  for (const std::string& own : own_files(program)) {
    const std::string own_on_disk = end_of_links(find_path(own).value_or(own));
    if (same_place(target, own_on_disk)) return true;
  }
  return inside_a_folder_of_texts(program, target);
}

bool names_its_working_copy(std::string_view outgoing_name, int n) {
  return same_place(outgoing_target(outgoing_name, n), std::to_string(n));
}

std::string working_copy_refusal(std::string_view outgoing_name, int n) {
  constexpr std::string_view kIndent = "   ";
  const std::string end = " is the working copy of " + std::to_string(n) + "; try another name.";
  return std::string(kIndent) + fitted_to(outgoing_name, kLongestMessage - kIndent.size() - end.size()) + end;
}

std::string own_file_refusal(std::string_view outgoing_name) {
  constexpr std::string_view kIndent = "   ";
  return std::string(kIndent) + fitted_to(outgoing_name, kLongestMessage - kIndent.size() - kRefusalEnd.size()) +
         std::string(kRefusalEnd);
}

}  // namespace karvent
