// SPDX-License-Identifier: MIT
#include "base/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "base/ascii.h"
#include "base/files.h"

namespace karvent {

namespace {

// Finds files under names typed in any case and with either slash, and matches names against DOS
// patterns. A typed path goes through dos_path first; find_path then walks its components, taking
// an exact entry where there is one and searching the directory without regard to case where there
// is not. path_for_new and copy_destination build on that walk to name files that may not exist
// yet. Nothing is cached: each lookup asks the file system again, so an answer holds only as long
// as the directories stay as they are.
bool same_letter(char a, char b) { return ascii_lower(a) == ascii_lower(b); }

// One part of a name (base or extension) against one part of a pattern.
// The star backtracks to the last star only, which is enough because a star
// matches any run.
bool matches_part(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t last_star = std::string_view::npos;
  std::size_t text_at_star = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // The star is first tried as matching nothing; its place is kept so that a later mismatch
      // can lengthen its run.
      last_star = p++;
      text_at_star = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || same_letter(pattern[p], text[t]))) {
      ++p;
      ++t;
    } else if (last_star != std::string_view::npos) {
      // The star takes one more character and the rest of the pattern starts afresh. With "*ab"
      // against "aab", the "b" fails on the second "a", the star takes the first "a", and "ab"
      // then fits.
      p = last_star + 1;
      t = ++text_at_star;
    } else {
      return false;
    }
  }
  // At the end of the text a "?" stands for the blank padding of a DOS name.
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

struct NameParts {
  std::string_view base;
  std::string_view extension;
};

// "a.tar.gz" gives "a.tar" and "gz". A name without a dot and one that ends in its only dot both
// have an empty extension. The parts are views into the name.
NameParts split_at_last_dot(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// lstat does not follow links, so a link whose target is gone still counts as an entry.
bool entry_exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The names come in whatever order the directory gives them, so callers must sort or choose. A
// directory that cannot be opened looks the same as an empty one.
std::vector<std::string> entry_names(const std::string& dir) {
  std::vector<std::string> names;
  DirHandle handle(::opendir(dir.empty() ? "." : dir.c_str()));
  if (!handle) return names;
  while (const dirent* entry = ::readdir(handle.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}


// Empty components vanish: "/a//b/" gives "a" and "b". The leading slash is lost too, so find_path
// puts it back itself. The views are good only while the path lives.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

}  // namespace

std::optional<std::string> find_ignoring_case(const std::string& dir, std::string_view name) {
  std::optional<std::string> found;
  for (std::string& candidate : entry_names(dir)) {
    if (equals_ignoring_case(candidate, name) && (!found || candidate < *found)) {
      found = std::move(candidate);
    }
  }
  return found;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // Given both ends, std::equal also finds texts of different lengths unequal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_letter);
}

bool has_wildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool matches_wildcard(std::string_view pattern, std::string_view name) {
  // The whole name includes its dot here, so "*" matches "12.TXT" but "12" does not. "*." goes the
  // other way below and matches only names with an empty extension.
  if (pattern.find('.') == std::string_view::npos) return matches_part(pattern, name);
  const NameParts pattern_parts = split_at_last_dot(pattern);
  const NameParts name_parts = split_at_last_dot(name);
  return matches_part(pattern_parts.base, name_parts.base) &&
         matches_part(pattern_parts.extension, name_parts.extension);
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string joined(dir);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

PathParts split_last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(path)};
  if (slash == 0) return {"/", std::string(path.substr(1))};
  return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

std::string dos_path(std::string_view typed) {
  std::string path(typed);
  // A backslash is an ordinary character in a POSIX file name, so an entry that really has one
  // must be found before the path is rewritten.
  if (path.find('\\') == std::string::npos || entry_exists(path)) return path;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::optional<std::string> find_path(std::string_view typed) {
  const std::string path = dos_path(typed);
  if (path.empty()) return std::nullopt;
  std::string found = path.front() == '/' ? "/" : "";
  for (std::string_view part : components(path)) {
    std::string exact = join_path(found, part);
    // "." and ".." are taken as they stand, because entry_names leaves them out and a search would
    // never find them.
    if (part == "." || part == ".." || entry_exists(exact)) {
      found = std::move(exact);
      continue;
    }
    std::optional<std::string> other = find_ignoring_case(found, part);
    if (!other) return std::nullopt;
    found = join_path(found, *other);
  }
  // Put back because the walk dropped it, and lstat accepts a path with a final slash only where
  // it leads to a directory.
  if (path.back() == '/' && found.back() != '/') found += '/';
  // Also refuses "file/" and a ".." beyond a missing directory.
  if (!entry_exists(found)) return std::nullopt;
  return found;
}

std::string copy_destination(const std::string& source, const std::string& typed_target) {
  const std::optional<std::string> target = find_path(typed_target);
  if (!target) return path_for_new(typed_target);
  if (!is_directory(*target)) return *target;
  const std::string inside = join_path(*target, split_last_component(source).name);
  // A file already there under another case is the one to be replaced: copying "a.txt" into a
  // directory that holds "A.TXT" gives the path of "A.TXT", not a second file beside it.
  return find_path(inside).value_or(inside);
}

std::string path_for_new(std::string_view typed) {
  const std::string path = dos_path(typed);
  // There is no last component to split off, so the path is left for the caller as it stands.
  if (path.empty() || path.back() == '/') return path;
  PathParts parts = split_last_component(path);
  if (parts.dir.empty()) return parts.name;
  // Where only NOTES exists, "notes/new.txt" gives "NOTES/new.txt".
  return join_path(find_path(parts.dir).value_or(parts.dir), parts.name);
}

std::vector<std::string> names_matching(const std::string& dir, std::string_view pattern) {
  std::vector<std::string> names = entry_names(dir);
  std::erase_if(names, [&](const std::string& name) { return !matches_wildcard(pattern, name); });
  sort_names(names);
  return names;
}

void sort_names(std::vector<std::string>& names) {
  const auto folded_less = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return ascii_lower(x) < ascii_lower(y); });
  };
  // Names equal without regard to case ("key", "KEY") keep a fixed order.
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    if (folded_less(a, b)) return true;
    if (folded_less(b, a)) return false;
    // Byte order settles the tie, so "KEY" comes before "key". std::sort does not keep the order
    // of equal elements, and without this the result could depend on the order in the directory.
    return a < b;
  });
}

}  // namespace karvent
