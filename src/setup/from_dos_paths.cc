// SPDX-License-Identifier: MIT
#include "setup/from_dos_paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "base/ascii.h"
#include "base/cp437.h"
#include "base/dos_names.h"
#include "base/files.h"
#include "catalogue/data_directory.h"

namespace karvent {
namespace {

// Takes DOS paths apart and finds where they lie in the folder copied from DOS. parse_dos_path()
// does the splitting; parse_dos_directory() and guess_dos_directory() use it to say which DOS
// directory the folder was. map_data_directory() then checks a line against that directory and
// looks up the names below it one at a time through the finder it is given. Names are resolved
// before they are compared, and compared without regard to case.
bool is_separator(char c) { return c == '\\' || c == '/'; }

bool same_names(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // The sizes are compared first because std::equal reads as many elements of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](const std::string& x, const std::string& y) { return equals_ignoring_case(x, y); });
}

bool starts_with_names(const std::vector<std::string>& names, const std::vector<std::string>& head) {
  // Keeps the range below from running past the end of names. An empty head, the root, fits every
  // list.
  if (names.size() < head.size()) return false;
  return same_names(std::vector<std::string>(names.begin(), names.begin() + static_cast<long>(head.size())), head);
}

// "." stays where it is and ".." goes up, never above the root (as DOS
// takes C:\..).
std::vector<std::string> resolved(const std::vector<std::string>& names) {
  std::vector<std::string> result;
  for (const std::string& name : names) {
    if (name == ".") continue;
    if (name == "..") {
      // A, "..", "..", B gives just B: the second ".." finds nothing left to drop.
      if (!result.empty()) result.pop_back();
      continue;
    }
    result.push_back(name);
  }
  return result;
}

std::string drive_text(const std::string& drive) { return drive.empty() ? std::string() : drive + ":"; }

std::string shown(const DosDirectory& directory) { return cp437_to_utf8(dos_directory_text(directory)); }

}  // namespace

DosPath parse_dos_path(std::string_view text) {
  DosPath path;
  if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
    path.drive = std::string(1, ascii_upper(text[0]));
    text.remove_prefix(2);
  }
  path.rooted = !text.empty() && is_separator(text.front());
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (!is_separator(text[pos])) continue;
    // Nothing lies between two separators in a row, or before a leading one, so no empty name is
    // stored.
    if (pos > start) path.names.emplace_back(text.substr(start, pos - start));
    start = pos + 1;
  }
  path.file_prefix = std::string(text.substr(start));
  return path;
}

std::optional<DosDirectory> parse_dos_directory(std::string_view text) {
  DosPath path = parse_dos_path(text);
  if (!path.rooted) return std::nullopt;
  // Here the last part is a directory too, not a file prefix. It is added before resolving, so
  // that \A\.. gives the root.
  if (!path.file_prefix.empty()) path.names.push_back(path.file_prefix);
  return DosDirectory{path.drive, resolved(path.names)};
}

std::string dos_directory_text(const DosDirectory& directory) {
  std::string text = drive_text(directory.drive) + "\\";
  for (std::size_t i = 0; i < directory.names.size(); ++i) text += (i == 0 ? "" : "\\") + directory.names[i];
  return text;
}

// Each rooted line votes for the directories on its path whose last name is the folder's, and the
// one with the most votes is returned.
std::optional<DosDirectory> guess_dos_directory(const std::vector<std::string>& lines, std::string_view folder_name) {
  struct Candidate {
    DosDirectory directory;
    int lines = 0;
  };
  std::vector<Candidate> candidates;
  for (const std::string& line : lines) {
    if (!is_dos_path(line)) continue;
    const DosPath path = parse_dos_path(line);
    if (!path.rooted) continue;
    // The file prefix is left out, so C:\KARVENT without a closing separator does not vote for
    // KARVENT.
    const std::vector<std::string> names = resolved(path.names);
    for (std::size_t depth = 1; depth <= names.size(); ++depth) {
      if (!equals_ignoring_case(cp437_to_utf8(names[depth - 1]), folder_name)) continue;
      const DosDirectory directory{path.drive,
                                   std::vector<std::string>(names.begin(), names.begin() + static_cast<long>(depth))};
      auto same = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& candidate) {
        return equals_ignoring_case(candidate.directory.drive, directory.drive) &&
               same_names(candidate.directory.names, directory.names);
      });
      if (same == candidates.end()) {
        candidates.push_back({directory, 1});
      } else {
        ++same->lines;
      }
    }
  }
  if (candidates.empty()) return std::nullopt;
  const Candidate* best = &candidates.front();
  for (const Candidate& candidate : candidates) {
    // Only a strictly higher count replaces the best, which keeps the earliest of equals.
    if (candidate.lines > best->lines) best = &candidate;
  }
  return best->directory;
}

std::optional<std::string> find_directory_in_any_case(const std::string& linux_dir, const std::string& name) {
  // Where two directories differ only in case, the exact name wins, whatever order the listing
  // has.
  if (is_directory(linux_dir + name)) return name;
  for (const std::string& candidate : names_matching(linux_dir, "*")) {
    if (equals_ignoring_case(candidate, name) && is_directory(linux_dir + candidate)) return candidate;
  }
  return std::nullopt;
}

LineMapping map_data_directory(std::string_view line, const DosDirectory& folder, const DirectoryFinder& find) {
  const DosPath path = parse_dos_path(line);
  // Drives are compared only where both are known; a line without one is taken to be on the
  // folder's drive.
  if (!path.drive.empty() && !folder.drive.empty() && !equals_ignoring_case(path.drive, folder.drive)) {
    return {std::nullopt, "it is on drive " + drive_text(path.drive) + ", and this folder was " + shown(folder)};
  }
  // A line not named from the root starts where the catalogue ran: in the
  // directory this folder was, whose drive was the current one.
  std::vector<std::string> names = path.names;
  if (!path.rooted) names.insert(names.begin(), folder.names.begin(), folder.names.end());
  names = resolved(names);
  // The prefix does not pass through resolved(), so a closing ".." would become the start of a
  // file name instead of going up.
  if (path.file_prefix == "." || path.file_prefix == "..") {
    return {std::nullopt, "it ends in \"" + path.file_prefix + "\" without a closing backslash"};
  }
  if (!starts_with_names(names, folder.names)) {
    return {std::nullopt, "it is not inside " + shown(folder) + ", the DOS directory of this folder"};
  }
  std::string linux_line;
  // Begins after the folder's own names. Each name is added as the disk spells it, with "/", so
  // the next is looked for inside it: C:\KARVENT\NOTES\AB gives notes/AB where the directory is
  // called notes.
  for (std::size_t k = folder.names.size(); k < names.size(); ++k) {
    const std::string name = cp437_to_utf8(names[k]);
    const std::optional<std::string> found = find(linux_line, name);
    if (!found)
      return {std::nullopt,
              "there is no directory " + name + " in " + (linux_line.empty() ? "this folder" : linux_line)};
    linux_line += *found + "/";
  }
  linux_line += cp437_to_utf8(path.file_prefix);
  // A name no DOS path can hold (X:Y) would leave a line that still reads as one.
  if (is_dos_path(linux_line)) return {std::nullopt, "it would read as a DOS path still"};
  return {linux_line, ""};
}

}  // namespace karvent
