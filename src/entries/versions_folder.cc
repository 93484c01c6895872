// SPDX-License-Identifier: MIT
#include "entries/versions_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/cp437.h"
#include "base/durable_files.h"
#include "base/whole_files.h"

namespace karvent {
namespace {

// Names the texts put aside for an entry and moves them in without replacing one already there.
// The names are built so that plain string order is time order, which the sorting and the search
// for the highest both rest on. move_into_versions() makes the folders, lists the names, picks the
// next one and tries to take it, starting again from a fresh listing if that name was taken
// meanwhile.
constexpr size_t kTimeLength = 16;  // 20261221T091705Z

std::string utc_name(std::time_t now) {
  struct tm utc {};
  ::gmtime_r(&now, &utc);
  char name[32];
  std::strftime(name, sizeof name, "%Y%m%dT%H%M%SZ", &utc);
  return name;
}

// Empty text is refused, so a name ending in a bare "-" does not pass.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The counter after a name's time: "" for the first of a second, then
// "02" to "99", "990" to "999", "9990", ...: each sorts above the one before.
std::string next_counter(const std::string& counter) {
  if (counter.empty()) return "02";
  std::string next = counter;
  // Only the last digit is looked at: "08" gives "09", and "09" gives "090". A longer text sorts
  // above its own beginning, so the order holds without a carry.
  if (next.back() == '9') return next + "0";
  ++next.back();
  return next;
}

// `folder` as the catalogue writes it, with its closing "/".
void make_folder(const std::string& folder) {
  // The closing "/" is dropped so that folder_of() gives the parent, whose listing the new folder
  // changes.
  const std::string utf8 = cp437_to_utf8(folder.substr(0, folder.size() - 1));
  if (::mkdir(utf8.c_str(), 0777) == 0) {
    sync_directory(folder_of(utf8));
    return;
  }
  if (errno != EEXIST) throw_for_file(errno, "make the folder", utf8);
}

// A second name for the file that never replaces one; where the file
// system has no links (a FAT disk), a rename to a name that is free.
bool move_to_free_name(const std::string& from, const std::string& to) {
  // link fails with EEXIST where the name is taken, so the check and the taking are one step.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) != 0 && errno != ENOENT) throw_for_file(errno, "remove", from);
    return true;
  }
  // Other errors go back with errno untouched, for the caller to tell a taken name from a real
  // failure.
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != EMLINK) return false;
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0) {
    // Set by hand so that the caller sees a taken name just as it does after link, and tries
    // another.
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::string versions_top_folder(std::string_view data_directory) {
  return std::string(data_directory) + std::string(kVersionsFolderName) + "/";
}

std::string versions_folder(std::string_view data_directory, int n) {
  return versions_top_folder(data_directory) + std::to_string(n) + "/";
}

bool is_version_name(std::string_view name) {
  // The length is tested first, so that places 8 and 15 exist.
  if (name.size() < kTimeLength || name[8] != 'T' || name[15] != 'Z') return false;
  if (!all_digits(name.substr(0, 8)) || !all_digits(name.substr(9, 6))) return false;
  if (name.size() == kTimeLength) return true;
  // At least two digits must follow the "-": "-02" passes and "-2" does not.
  return name.size() >= kTimeLength + 3 && name[kTimeLength] == '-' && all_digits(name.substr(kTimeLength + 1));
}

std::string next_version_name(const std::vector<std::string>& names, std::time_t now) {
  std::string highest;
  for (const std::string& name : names) {
    if (is_version_name(name) && name > highest) highest = name;
  }
  const std::string time = utc_name(now);
  // With 20261221T091705Z-02 the highest, a text at 09:17:06 gets its plain time, and one at
  // 09:17:05 or earlier gets 20261221T091705Z-03.
  if (highest.empty() || time > highest.substr(0, kTimeLength)) return time;
  // The same second, or a clock that went back: the highest's time, counted on.
  const std::string counter = highest.size() > kTimeLength ? highest.substr(kTimeLength + 1) : "";
  return highest.substr(0, kTimeLength) + "-" + next_counter(counter);
}

std::vector<std::string> version_names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(cp437_to_utf8(folder).c_str());
  if (listing == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return names;
    throw_for_file(errno, "read the folder", cp437_to_utf8(folder));
  }
  while (const dirent* entry = ::readdir(listing)) {
    if (is_version_name(entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  // readdir gives no set order, and list_versions() relies on oldest first.
  std::sort(names.begin(), names.end());
  return names;
}

std::string move_into_versions(std::string_view data_directory, int n, const std::string& text) {
  // The top folder comes first, as mkdir makes only one level.
  make_folder(versions_top_folder(data_directory));
  const std::string folder = versions_folder(data_directory, n);
  make_folder(folder);
  for (;;) {
    // The names are listed again on each turn, so a name just taken by another process is counted
    // past.
    const std::string path = folder + next_version_name(version_names(folder), std::time(nullptr));
    if (move_to_free_name(cp437_to_utf8(text), cp437_to_utf8(path))) {
      // The folder that gains the name is synced before the one that loses it.
      sync_directory(cp437_to_utf8(folder_of(path)));
      sync_directory(cp437_to_utf8(folder_of(text)));
      return path;
    }
    if (errno != EEXIST) throw_for_file(errno, "keep the text in", cp437_to_utf8(path));
  }
}

}  // namespace karvent
