// SPDX-License-Identifier: MIT
// DOS paths of data directory lines, and where they lie in a folder copied
// from DOS. Texts here are in code page 437, as the configuration lines hold
// them, except the Linux paths and names on the disk, which are UTF-8.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karvent {

// A DOS path taken apart; "\" and "/" both separate. A data directory line
// is a prefix, so what follows its last separator is joined with the file
// names rather than being a directory: C:\KARVENT\NOTES gives the files
// C:\KARVENT\NOTESKARVENT.KEY.
struct DosPath {
  std::string drive;               // "C"; empty for the current drive
  bool rooted = false;             // from the drive's root directory
  std::vector<std::string> names;  // the directories, as written (empty ones left out)
  std::string file_prefix;         // after the last separator
};
DosPath parse_dos_path(std::string_view text);

// A DOS directory named from its drive's root, "." and ".." resolved.
struct DosDirectory {
  std::string drive;  // empty when not known
  std::vector<std::string> names;
};

// The directory given on the command line ('C:\KARVENT', '\KARVENT', with
// or without a closing backslash); nothing where it is not named from a
// root.
std::optional<DosDirectory> parse_dos_directory(std::string_view text);

std::string dos_directory_text(const DosDirectory& directory);

// The DOS directory that a folder named `folder_name` (UTF-8) was, from the
// directory lines (code page 437): the directory of that last name that
// holds or is the most of the lines' directories, the earliest of equals;
// nothing where no line names one.
std::optional<DosDirectory> guess_dos_directory(const std::vector<std::string>& lines, std::string_view folder_name);

// The name on the disk (UTF-8) of the directory called `name` (UTF-8, any
// case) in the Linux directory `linux_dir` ("" for the working directory,
// else ending in "/"); nothing where there is none.
using DirectoryFinder =
    std::function<std::optional<std::string>(const std::string& linux_dir, const std::string& name)>;

// Looks on the disk, below the working directory: the exact name first,
// then any case.
std::optional<std::string> find_directory_in_any_case(const std::string& linux_dir, const std::string& name);

// Where a data directory line of DOS lies in the folder that was `folder`:
// the Linux line (UTF-8: "" for the folder itself, "notes/" for a directory
// below it), or nothing and the reason (UTF-8), which reads after "left as
// it was: ".
struct LineMapping {
  std::optional<std::string> linux_line;
  std::string reason;
};
LineMapping map_data_directory(std::string_view line, const DosDirectory& folder, const DirectoryFinder& find);

}  // namespace karvent
