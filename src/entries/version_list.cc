// SPDX-License-Identifier: MIT
#include "entries/version_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "base/cp437.h"
#include "base/file_descriptor.h"
#include "base/whole_files.h"
#include "entries/versions_folder.h"
#include "search/case_folding.h"

namespace karvent {
namespace {

// Enough of a text for any first line shown.
constexpr size_t kFirstLineRead = 4096;

// Reads once from the start of the file, so a first line longer than kFirstLineRead is shown cut
// off there.
std::string first_line_of(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) throw_for_file(errno, "read", path);
  std::string bytes(kFirstLineRead, '\0');
  ssize_t got;
  do {
    got = ::read(fd.get(), bytes.data(), bytes.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw_for_file(errno, "read", path);
  bytes.resize(static_cast<size_t>(got));
  // Without a line feed, find gives npos, and erase would throw on that; the minimum makes it
  // erase nothing instead.
  bytes.erase(std::min(bytes.find('\n'), bytes.size()));
  // Done after the cut, so a text starting "AB\r\n" gives "AB".
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  return as_utf8(bytes);
}

// The name must reach at least to at + length, which is not checked here. Leading zeros are read
// as decimal, so "09" gives 9.
int number_at(std::string_view name, size_t at, size_t length) {
  int value = 0;
  std::from_chars(name.data() + at, name.data() + at + length, value);
  return value;
}

std::uint64_t size_of(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) throw_for_file(errno, "read", path);
  return static_cast<std::uint64_t>(info.st_size);
}

std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) {
    // A plain file among the entry folders counts as an empty folder, so versions_space() passes
    // over it.
    if (errno == ENOENT || errno == ENOTDIR) return names;
    throw_for_file(errno, "read the folder", folder);
  }
  while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
  ::closedir(listing);
  return names;
}

}  // namespace

std::time_t version_time(std::string_view name) {
  // For 20261221T091705Z the fields become year 126, month 11, day 21 and 09:17:05; the hour
  // starts at 9 because place 8 holds the "T". A counter such as "-02" is not read, so versions of
  // one second share a time.
  struct tm utc {};
  utc.tm_year = number_at(name, 0, 4) - 1900;
  utc.tm_mon = number_at(name, 4, 2) - 1;
  utc.tm_mday = number_at(name, 6, 2);
  utc.tm_hour = number_at(name, 9, 2);
  utc.tm_min = number_at(name, 11, 2);
  utc.tm_sec = number_at(name, 13, 2);
  // timegm takes the fields as UTC, where mktime would shift them by the local zone.
  return ::timegm(&utc);
}

std::string local_date_and_time(std::time_t when) {
  struct tm local {};
  ::localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::vector<ListedVersion> list_versions(std::string_view data_directory, int n) {
  const std::string folder = versions_folder(data_directory, n);
  const std::vector<std::string> names = version_names(folder);
  std::vector<ListedVersion> versions;
  // version_names() sorts oldest first, so walking it backwards puts the newest at K 1.
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    ListedVersion version;
    version.k = static_cast<int>(versions.size()) + 1;
    version.name = *name;
    version.path = folder + *name;
    version.kept_at = version_time(*name);
    // Files are opened by the UTF-8 form, while version.path stays in code page 437.
    const std::string utf8_path = cp437_to_utf8(version.path);
    version.bytes = size_of(utf8_path);
    version.first_line = first_line_of(utf8_path);
    versions.push_back(std::move(version));
  }
  return versions;
}

std::optional<ListedVersion> version_named(const std::vector<ListedVersion>& versions, std::string_view k_or_name) {
  for (const ListedVersion& version : versions) {
    // K is compared as text, so "2" finds the second version and "02" finds none. A K holds only
    // for this listing, as a newer version moves the others down by one; a file name goes on
    // meaning the same version.
    if (version.name == k_or_name || std::to_string(version.k) == k_or_name) return version;
  }
  return std::nullopt;
}

std::uint64_t versions_space(std::string_view data_directory) {
  const std::string top = cp437_to_utf8(versions_top_folder(data_directory));
  std::uint64_t bytes = 0;
  for (const std::string& entry : folder_names(top)) {
    if (entry == "." || entry == "..") continue;
    // top already ends in "/", and folder_names() takes the path as UTF-8, unlike version_names().
    for (const std::string& name : folder_names(top + entry)) {
      // Other files lying in the folder are not counted.
      if (is_version_name(name)) bytes += size_of(top + entry + "/" + name);
    }
  }
  return bytes;
}

}  // namespace karvent
