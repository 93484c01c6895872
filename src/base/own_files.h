// SPDX-License-Identifier: MIT
// The catalogue's own files (KARVENT.CFG, KARVENT.KEY, KILL.FIL and the data
// archive) are found as DOS finds them: by their exact name and, where that
// does not exist, without regard to case, so that a catalogue copied from a
// FAT disk in lower case works as it is. A file is created under its own
// name only where none of that name exists in any case.
//
// Paths here are in code page 437, as the configuration lines hold them.
#pragma once

#include <string>
#include <string_view>

namespace karvent {

constexpr std::string_view kConfigFileName = "KARVENT.CFG";
constexpr std::string_view kIndexFileName = "KARVENT.KEY";
constexpr std::string_view kKillFileName = "KILL.FIL";
// The archiver's name for the data archive, as the command texts give it:
// zip adds ".zip" and unzip finds KARDATA.zip by it.
constexpr std::string_view kDataArchiveName = "KARDATA";
constexpr std::string_view kArchiveFileName = "KARDATA.zip";
// In the working directory: the lock that keeps a second catalogue out, and
// the journal of the command under way.
constexpr std::string_view kLockFileName = "KARVENT.LCK";
constexpr std::string_view kJournalFileName = "KARVENT.JNL";
// The start of the name of a private folder in the working directory that
// another archiver's extract is run in, to see what it makes (mkdtemp ends it).
constexpr std::string_view kPrivateFolderStem = ".karvent-look-";

// The configuration line that names data directory k (1 to 5).
constexpr int config_line_of(int k) { return 6 + k; }

// `prefix` + `name`, with the last component as it exists on the disk in
// any case where the exact name does not exist; as written where none does.
std::string own_file_path(std::string_view prefix, std::string_view name);

// The folder whose files a data directory prefix names (UTF-8): "notes/"
// gives "notes", "" and "notes" (no slash) the working directory, ".".
std::string folder_of_prefix(std::string_view prefix);

// Two prefixes that name files of one folder, however they are written.
bool same_data_directory(std::string_view a, std::string_view b);

// The data archive path of a data directory, as the forms name it:
// prefix + "KARDATA" while the archive is KARDATA.zip or does not exist yet;
// the existing file's whole name (prefix + "KARDATA.ZIP", say) where it
// exists only in another case, so that the store updates that one archive
// and never makes a second beside it.
std::string data_archive_path_for(std::string_view prefix);

}  // namespace karvent
