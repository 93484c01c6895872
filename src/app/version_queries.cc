// SPDX-License-Identifier: MIT
#include "app/version_queries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/durable_files.h"
#include "base/file_descriptor.h"
#include "base/own_files.h"
#include "base/shown_text.h"
#include "base/whole_files.h"
#include "entries/version_list.h"
#include "entries/versions_folder.h"
#include "index/index_file.h"

namespace karvent {
namespace {

constexpr size_t kFirstLineCharacters = 60;
constexpr std::string_view kHalfWrittenStem = ".karvent-new-";
constexpr std::time_t kSecondsADay = 24 * 60 * 60;

void write_out(const std::string& text) { write_all_or_throw(STDOUT_FILENO, text, "standard output"); }

// The first `count` characters of a UTF-8 line.
std::string first_characters(const std::string& line, size_t count) {
  size_t at = 0;
  for (size_t characters = 0; at < line.size() && characters < count; ++characters) {
    // One step over the first byte, then over the continuation bytes (10xxxxxx) that belong to it,
    // so the cut never falls inside a character: "é", the bytes C3 A9, counts as one and moves
    // `at` by two.
    ++at;
    while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
  }
  return line.substr(0, at);
}

// The path as UTF-8, which serves both to open the folder and, through shown_text, to print it.
std::string shown_folder(const std::string& data_directory) {
  return cp437_to_utf8(versions_top_folder(data_directory));
}

std::string bytes_text(std::uint64_t bytes) { return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"); }

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) {
    // A folder that does not exist holds no names; any other failure is an error, so that an
    // unreadable folder is not taken for an empty one.
    if (errno == ENOENT || errno == ENOTDIR) return names;
    throw_for_file(errno, "read the folder", folder);
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  return names;
}

// The entries VERSIONS/ has a folder for.
std::vector<int> entries_with_versions(const std::string& data_directory) {
  std::vector<int> entries;
  for (const std::string& name : names_in(shown_folder(data_directory))) {
    // Takes the numbers 1 to 999 as they are written without leading zeros: "7" and "999" pass,
    // "007", "1000" and "12a" do not. The bound of three digits also keeps std::stoi in range.
    if (name.empty() || name.size() > 3 || name[0] == '0' || name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    entries.push_back(std::stoi(name));
  }
  return entries;
}

// lstat measures a symbolic link itself, not its target, which matches unlink: that too removes
// just the link.
std::uint64_t size_of(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) throw_for_file(errno, "read", path);
  return static_cast<std::uint64_t>(info.st_size);
}

// A file already gone counts as removed.
void remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw_for_file(errno, "remove", path);
}

}  // namespace

int print_versions(const std::string& data_directory, int n, std::ostream&) {
  const std::vector<ListedVersion> versions = list_versions(data_directory, n);
  // The whole report is put together before the first byte is written, so a failure while the
  // versions are read or measured leaves no partial list on standard output.
  std::string out;
  for (const ListedVersion& version : versions) {
    out += std::to_string(version.k) + "\t" + version.name + "\t" + local_date_and_time(version.kept_at) + "\t" +
           std::to_string(version.bytes) + "\t" +
           shown_text(first_characters(version.first_line, kFirstLineCharacters)) + "\n";
  }
  out += "All versions in " + shown_text(shown_folder(data_directory)) + " take " +
         bytes_text(versions_space(data_directory)) + ".\n";
  write_out(out);
  return versions.empty() ? 1 : 0;
}

int show_kept_version(const std::string& data_directory, int n, const std::string& k_or_name, std::ostream& err) {
  const std::optional<ListedVersion> version = version_named(list_versions(data_directory, n), k_or_name);
  if (!version) {
    err << "karvent: no version " << shown_text(k_or_name) << " of " << n << " in "
        << shown_text(cp437_to_utf8(versions_folder(data_directory, n))) << "\n";
    return 1;
  }
  const std::string path = cp437_to_utf8(version->path);
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) throw_for_file(errno, "read", path);
  // Copied piece by piece, so that a version of any size needs no more memory than this buffer.
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw_for_file(errno, "read", path);
    if (got == 0) return 0;
    write_all_or_throw(STDOUT_FILENO, std::string_view(buffer, static_cast<size_t>(got)), "standard output");
  }
}

int prune_versions(const std::string& data_directory, int days, std::ostream& err) {
  IndexFile index;
  const std::string index_path = own_file_path(data_directory, kIndexFileName);
  // Taken before any folder is listed: where the lock is held elsewhere, the command ends with
  // every file still in place.
  if (const std::optional<Problem> locked = index.open_unless_locked(index_path)) {
    err << "karvent: " << locked->text << "; nothing was pruned\n";
    return error_number::kLocked;
  }
  // Days are spans of 24 hours back from now, not calendar days: 30 days are 2,592,000 seconds. A
  // version kept exactly at this moment stays.
  const std::time_t before = std::time(nullptr) - static_cast<std::time_t>(days) * kSecondsADay;
  int removed = 0;
  int remaining = 0;
  std::uint64_t removed_bytes = 0;
  for (const int n : entries_with_versions(data_directory)) {
    const std::string folder = cp437_to_utf8(versions_folder(data_directory, n));
    // No keep is under way while the index is held: a half-written one is
    // what a kill left.
    for (const std::string& name : names_in(folder)) {
      // Left out of the counts below, which tell of finished versions alone.
      if (name.starts_with(kHalfWrittenStem)) remove_file(folder + name);
    }
    const std::vector<std::string> names = version_names(versions_folder(data_directory, n));
    for (size_t k = 0; k < names.size(); ++k) {
      // Relies on version_names listing the oldest first. With a limit of 30 days and versions 90,
      // 40 and 35 days old, the first two go and the last stays despite its age, so no entry loses
      // its only version.
      const bool newest = k + 1 == names.size();
      if (newest || version_time(names[k]) >= before) {
        ++remaining;
        continue;
      }
      // The size is read first: once the name is gone, lstat has nothing to measure.
      removed_bytes += size_of(folder + names[k]);
      remove_file(folder + names[k]);
      ++removed;
    }
    // One sync for each entry, after its last removal. The folder's path ends in a slash, so that
    // names can be appended to it; here the slash is dropped.
    sync_directory(folder.substr(0, folder.size() - 1));
  }
  write_out("Removed " + std::to_string(removed) + (removed == 1 ? " version" : " versions") + " (" +
            bytes_text(removed_bytes) + "); " + std::to_string(remaining) +
            (remaining == 1 ? " remains" : " remain") + " in " + shown_text(shown_folder(data_directory)) + ", " +
            bytes_text(versions_space(data_directory)) + ".\n");
  return 0;
}

}  // namespace karvent
