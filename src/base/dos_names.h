// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File names the DOS way on a file system that tells case apart: a name is
// looked up exactly first and, where it does not exist, without regard to
// case; patterns use the DOS wildcards * and ?.
namespace karvent {

// ASCII letters only: the bytes of other characters are compared as they are.
bool equals_ignoring_case(std::string_view a, std::string_view b);

bool has_wildcards(std::string_view name);

// DOS rules: a pattern with a dot matches the part before the last dot and
// the extension separately, so "12.*" matches "12", "12.TXT" and "12.bak";
// "*" matches any run of characters, "?" one character or nothing at the
// end of a part. A pattern without a dot is matched against the whole name.
bool matches_wildcard(std::string_view pattern, std::string_view name);

std::string join_path(std::string_view dir, std::string_view name);

// Splits at the last "/": "data/12.*" gives "data" and "12.*", "/x" gives
// "/" and "x", "12" gives "" and "12".
struct PathParts {
  std::string dir;
  std::string name;
};
PathParts split_last_component(std::string_view path);

// A path as typed the DOS way, for the file system: a backslash parts its
// components as "/" does (NOTES\KILL.FIL is NOTES/KILL.FIL), unless the path
// as it stands names an entry that exists. find_path and path_for_new take
// every path so; the rest of this file takes paths already in this form.
std::string dos_path(std::string_view typed);

// The path of an existing file, directory or other entry, each component
// found exactly or else without regard to case; nothing when there is none.
std::optional<std::string> find_path(std::string_view path);

// The entry of `dir` ("" is the working directory) whose name equals
// `name` without regard to case; of several such the first in sorted order,
// so the choice does not depend on the order the directory happens to keep.
std::optional<std::string> find_ignoring_case(const std::string& dir, std::string_view name);

// Where COPY puts a copy of `source` (as found) for the target typed: an
// existing file found in any case, a new name in a directory found in any
// case, or the source's own name inside a directory.
std::string copy_destination(const std::string& source, const std::string& typed_target);

// The path under which to create `path`: its directory found as find_path
// does (kept as written when it is not found), its last component as written.
std::string path_for_new(std::string_view path);

// The names in `dir` ("" is the working directory) that match `pattern`,
// sorted without regard to case.
std::vector<std::string> names_matching(const std::string& dir, std::string_view pattern);

// Sorted without regard to case first, so a listing reads as on DOS.
void sort_names(std::vector<std::string>& names);

}  // namespace karvent
