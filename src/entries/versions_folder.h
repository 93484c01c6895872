// SPDX-License-Identifier: MIT
// <data dir>VERSIONS/N/: texts of entry N that were put aside, one file
// each, never written over and never removed unasked. Each is named by the
// UTC time it was put there (20261221T091705Z), then -02, -03, ... for more
// within one second, so that the names sort as the times do; a new name
// never sorts below the highest there, even after the clock went back.
//
// Paths are in code page 437, as the data directory lines hold them.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace karvent {

constexpr std::string_view kVersionsFolderName = "VERSIONS";

// prefix + "VERSIONS/" and prefix + "VERSIONS/12/".
std::string versions_top_folder(std::string_view data_directory);
std::string versions_folder(std::string_view data_directory, int n);

// Whether a name is one of those names.
bool is_version_name(std::string_view name);

// The name for a text put there at `now`, beside `names` (those there).
std::string next_version_name(const std::vector<std::string>& names, std::time_t now);

// The version names in the folder, oldest first; none where it is missing.
std::vector<std::string> version_names(const std::string& folder);

// Moves the file `text` (a parked text, on the same file system) into
// VERSIONS/N/ under a new name, the folders made where missing and synced;
// gives back its new path.
std::string move_into_versions(std::string_view data_directory, int n, const std::string& text);

}  // namespace karvent
