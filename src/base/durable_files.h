// SPDX-License-Identifier: MIT
// Files that must be whole whenever anyone looks: the records of parked
// texts, the journal, kept versions. Each is written under a temporary name
// beside its place, synced, and renamed into place, and its folder synced,
// so that a kill or a power cut leaves either no file of that name or the
// whole of it. Paths are UTF-8; every failure throws FatalError naming the
// path and the system's reason, with the temporary file removed again.
#pragma once

#include <string>
#include <string_view>

namespace karvent {

// Makes or replaces `path` with `bytes`.
void replace_file_durably(const std::string& path, std::string_view bytes);

// Gives `path` the bytes of `source` in the same way (a copy, never a link).
void copy_file_durably(const std::string& source, const std::string& path);

// The folder's names written to the disk (a rename or a new name in it).
void sync_directory(const std::string& directory);

// The folder of a path ("." for a bare name).
std::string folder_of(const std::string& path);

}  // namespace karvent
