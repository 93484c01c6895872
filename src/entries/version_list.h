// SPDX-License-Identifier: MIT
// The versions kept of an entry, as R shows them and `karvent --versions`
// lists them: newest first, numbered from 1, each with the time its name
// says, its size and its first line. Only reads: no lock is needed, since a
// version is renamed into place whole and never written over.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karvent {

struct ListedVersion {
  int k = 0;               // from 1, the newest
  std::string name;        // its file name, which never changes
  std::string path;        // code page 437
  std::time_t kept_at = 0;  // the UTC time of its name
  std::uint64_t bytes = 0;
  std::string first_line;  // UTF-8 (code page 437 read as such), without its line end
};

// The versions of entry n in the data directory, newest first; none where
// it has none.
std::vector<ListedVersion> list_versions(std::string_view data_directory, int n);

// The version a user names: its K from the listing, or its file name.
std::optional<ListedVersion> version_named(const std::vector<ListedVersion>& versions, std::string_view k_or_name);

// The bytes every version of the data directory takes.
std::uint64_t versions_space(std::string_view data_directory);

// The UTC time a version's name says.
std::time_t version_time(std::string_view name);

// "YYYY-MM-DD HH:MM:SS" in local time.
std::string local_date_and_time(std::time_t when);

}  // namespace karvent
