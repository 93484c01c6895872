// SPDX-License-Identifier: MIT
#include "entries/parked_texts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "base/durable_files.h"
#include "base/fatal_error.h"
#include "base/file_descriptor.h"
#include "base/files.h"
#include "base/own_files.h"
#include "base/whole_files.h"
#include "entries/versions_folder.h"

namespace karvent {
namespace {

// Keeps texts outside the archive as pairs of files in one folder, the text and a small record of
// where it came from. park_file and replace_parked_text put a text in, parked_texts and
// parked_texts_of list what is there, and the remove, drop and copy functions take it out. The
// order of steps on disk carries the design: a record is written before its text and removed after
// it, so an interruption can leave a lone record, which remove_records_without_text clears. The
// working file is removed only once its text stands in the folder.
constexpr std::int64_t kBillion = 1'000'000'000;

struct ReasonName {
  ParkReason reason;
  std::string_view words;
};
// One table serves both directions: reason_words writes these words into records and
// reason_from_words must find them again. Changing a word makes records already on disk unreadable
// to parse_record, and their texts then count as having no record.
constexpr ReasonName kReasons[] = {
    {ParkReason::kFailedStore, "failed store"},
    {ParkReason::kInterrupted, "interrupted"},
    {ParkReason::kFoundInTheWay, "found in the working directory"},
    {ParkReason::kBroughtBack, "brought back"},
};

std::string utf8(std::string_view cp437_path) { return cp437_to_utf8(cp437_path); }

std::optional<int> number_of(std::string_view digits) {
  // Nine digits at most keep the value within a 32-bit int (999999999). A leading zero is refused,
  // so "0" and "012" are no numbers.
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops quietly at the first character it cannot use, so "12a" is refused only
  // because the end was not reached.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The entry number of a text's name: "12" and "12.k" (k from 1) are 12's.
std::optional<int> entry_of_name(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return number_of(name);
  // The suffix must be a number too, but its value is not used: "12.3" gives 12, while "12.0",
  // "12.txt" and "12.1.2" give nothing.
  if (!number_of(name.substr(dot + 1))) return std::nullopt;
  return number_of(name.substr(0, dot));
}

std::string name_with_suffix(std::string_view base, int suffix) {
  return suffix == 0 ? std::string(base) : std::string(base) + "." + std::to_string(suffix);
}

std::string time_text(std::int64_t when) {
  const std::time_t seconds = static_cast<std::time_t>(when / kBillion);
  struct tm utc {};
  ::gmtime_r(&seconds, &utc);
  char text[64];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  // The fraction is padded to nine digits because time_from_text reads it back as a plain count of
  // nanoseconds. 1500000000 becomes "1970-01-01T00:00:01.500000000Z"; a shortened ".5" would come
  // back as 5 nanoseconds.
  std::snprintf(text + length, sizeof text - length, ".%09lldZ", static_cast<long long>(when % kBillion));
  return text;
}

std::optional<std::int64_t> time_from_text(std::string_view text) {
  struct tm utc {};
  long long nanoseconds = 0;
  const std::string copy(text);
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%9lldZ", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                  &utc.tm_min, &utc.tm_sec, &nanoseconds) != 7) {
    return std::nullopt;
  }
  // struct tm counts years from 1900 and months from 0.
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  // timegm reads the fields as UTC, matching gmtime_r in time_text; mktime would shift the time by
  // the local zone.
  return static_cast<std::int64_t>(::timegm(&utc)) * kBillion + nanoseconds;
}

std::string starting_point_text(const StartingPoint& from) {
  if (!from.known) return "unknown";
  if (!from.sum) return "none";
  return to_text(*from.sum);
}

// An empty result means the words are unreadable, which makes parse_record refuse the whole
// record. "unknown" is a valid value of its own, with known left false.
std::optional<StartingPoint> starting_point_from_text(std::string_view text) {
  if (text == "unknown") return StartingPoint{};
  if (text == "none") return StartingPoint{true, std::nullopt};
  const std::optional<TextSum> sum = sum_from_text(text);
  if (!sum) return std::nullopt;
  return StartingPoint{true, sum};
}

std::optional<ParkReason> reason_from_words(std::string_view words) {
  for (const ReasonName& name : kReasons) {
    if (name.words == words) return name.reason;
  }
  return std::nullopt;
}

std::string read_small_file(const std::string& utf8_path) {
  // O_NOFOLLOW refuses a symbolic link in the record's place, and O_NONBLOCK keeps the open from
  // waiting for a writer if the name is a FIFO.
  FileDescriptor fd(::open(utf8_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return "";
  std::string bytes(4096, '\0');
  const ssize_t got = ::read(fd.get(), bytes.data(), bytes.size());
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

std::optional<ParkRecord> read_record(const std::string& text_path) {
  const std::string bytes = read_small_file(utf8(text_path + std::string(kRecordSuffix)));
  // A record that is missing, unreadable or empty counts as no record, just as one that
  // parse_record refuses.
  if (bytes.empty()) return std::nullopt;
  return parse_record(bytes);
}

// The same unit as a record's time, so texts with and without records sort together.
std::int64_t file_time(const struct stat& info) {
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * kBillion + info.st_mtim.tv_nsec;
}

// The names in the folder, or none where it is missing.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(utf8(folder).c_str());
  if (listing == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return names;
    throw_for_file(errno, "read the folder", utf8(folder));
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.push_back(utf8_to_cp437(name));
  }
  ::closedir(listing);
  return names;
}

// A second name for the file that never replaces one: a hard link where
// the file system has them, a synced copy otherwise. False with EEXIST
// where `to` is taken.
bool add_name(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  // These errors say that a link cannot be made here (another file system, no support, too many
  // links), so a copy is tried. Any other error, EEXIST included, goes back to the caller in
  // errno.
  if (errno != EXDEV && errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return false;
  // link did not get as far as reporting a taken name, so it is looked for here, and EEXIST is set
  // to let park_file treat both ways alike.
  if (exists(to)) {
    errno = EEXIST;
    return false;
  }
  copy_file_durably(from, to);
  return true;
}

// Where the text cannot be parked it is still where it was, and the
// advice says so.
std::string text_still_in(const std::string& file) {
  return "Your text is still in the file " + utf8(file) + " of the working directory.";
}

[[noreturn]] void fail_parking(int err, const std::string& doing, const std::string& utf8_path,
                               const std::string& file) {
  std::vector<std::string> advice = file_failure_advice(err, doing, utf8_path);
  // Only the first line of the general advice stays; the second tells where the text is.
  advice.resize(1);
  advice.push_back(text_still_in(file));
  throw FatalError(error_number_for_errno(err), advice, FatalError::Text::kUtf8);
}

void make_folder_for(const std::string& folder, const std::string& file) {
  // The folder's name ends in "/", which is cut off so that folder_of gives the parent and not the
  // folder itself.
  const std::string path = utf8(folder.substr(0, folder.size() - 1));
  if (::mkdir(path.c_str(), 0777) == 0) {
    // The new folder's own entry lies in its parent, which must be synced for the folder to
    // outlast a crash.
    sync_directory(folder_of(path));
    return;
  }
  if (errno != EEXIST) fail_parking(errno, "make the folder", utf8(folder), file);
}

// The record of the text that goes to `text_path`; a record that cannot be
// written leaves the text where it is, and the advice says so.
void write_record_for(const std::string& text_path, const ParkRecord& record, const std::string& file) {
  try {
    replace_file_durably(utf8(text_path + std::string(kRecordSuffix)), record_text(record));
  } catch (const FatalError& failure) {
    std::vector<std::string> advice = failure.utf8_advice();
    advice.resize(1);
    advice.push_back(text_still_in(file));
    throw FatalError(failure.number(), advice, FatalError::Text::kUtf8);
  }
}

void remove_file(const std::string& utf8_path) {
  // A file already gone counts as removed, so a removal that was cut short can be repeated.
  if (::unlink(utf8_path.c_str()) != 0 && errno != ENOENT) throw_for_file(errno, "remove", utf8_path);
}

}  // namespace

// Each line, the last too, ends in a newline, which parse_record needs to tell a whole record from
// a torn one. A new entry's text gives "entry 12", "why failed store", the "when" line and "from
// none".
std::string record_text(const ParkRecord& record) {
  return "entry " + (record.entry ? std::to_string(*record.entry) : std::string("none")) + "\n" + "why " +
         std::string(reason_words(record.reason)) + "\n" + "when " + time_text(record.when) + "\n" + "from " +
         starting_point_text(record.started_from) + "\n";
}

// Lines may come in any order and unknown keys are passed over, but all four known keys must be
// there with readable values. Where a key is repeated, its last line decides whether it counts as
// readable.
std::optional<ParkRecord> parse_record(std::string_view text) {
  ParkRecord record;
  bool have_entry = false, have_reason = false, have_time = false, have_start = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // torn
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, blank);
    const std::string_view value = line.substr(blank + 1);
    if (key == "entry") {
      record.entry = number_of(value);
      // "none" leaves the entry empty but still counts as read; any other value that is no number
      // makes the record invalid.
      have_entry = value == "none" || record.entry.has_value();
    } else if (key == "why") {
      const std::optional<ParkReason> reason = reason_from_words(value);
      have_reason = reason.has_value();
      if (reason) record.reason = *reason;
    } else if (key == "when") {
      const std::optional<std::int64_t> when = time_from_text(value);
      have_time = when.has_value();
      if (when) record.when = *when;
    } else if (key == "from") {
      const std::optional<StartingPoint> from = starting_point_from_text(value);
      have_start = from.has_value();
      if (from) record.started_from = *from;
    }
  }
  if (!have_entry || !have_reason || !have_time || !have_start) return std::nullopt;
  return record;
}

std::string_view reason_words(ParkReason reason) {
  for (const ReasonName& name : kReasons) {
    if (name.reason == reason) return name.words;
  }
  return "";
}

std::optional<int> ParkedText::entry() const {
  // The record wins over the name: a file "12" whose record names 7 belongs to 7, and one whose
  // record says "none" belongs to no entry.
  if (record) return record->entry;
  return entry_of_name(name);
}

std::string unstored_folder(std::string_view data_directory) {
  return own_file_path(data_directory, kUnstoredFolderName) + "/";
}

std::vector<ParkedText> parked_texts(std::string_view data_directory) {
  const std::string folder = unstored_folder(data_directory);
  std::vector<ParkedText> texts;
  for (const std::string& name : names_in(folder)) {
    if (name.ends_with(kRecordSuffix) || name.starts_with(".")) continue;
    const std::string path = folder + name;
    struct stat info;
    // lstat looks at the name itself, so a link to a regular file is passed over too.
    if (::lstat(utf8(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    ParkedText text{path, name, read_record(path), file_time(info)};
    if (text.record) text.when = text.record->when;
    // A text of no record and no entry's name is a file of the user's.
    if (!text.record && !entry_of_name(name)) continue;
    texts.push_back(std::move(text));
  }
  return texts;
}

std::vector<ParkedText> parked_texts_of(std::string_view data_directory, int n) {
  std::vector<ParkedText> texts = parked_texts(data_directory);
  // An empty entry compares unequal to every n, so texts that belong to no entry go as well.
  std::erase_if(texts, [n](const ParkedText& text) { return text.entry() != n; });
  std::sort(texts.begin(), texts.end(), [](const ParkedText& a, const ParkedText& b) {
    // Names only settle equal times, so that the order does not depend on how the folder was read.
    return a.when != b.when ? a.when > b.when : a.name > b.name;
  });
  return texts;
}

std::int64_t time_now() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kBillion + now.tv_nsec;
}

std::string park_file(std::string_view data_directory, const std::string& file, const ParkRecord& record) {
  const std::string folder = unstored_folder(data_directory);
  make_folder_for(folder, file);
  // The names are read once; one that appears later is caught when add_name reports EEXIST.
  const std::vector<std::string> taken = names_in(folder);
  const auto is_taken = [&taken](const std::string& name) {
    return std::find(taken.begin(), taken.end(), name) != taken.end();
  };
  // Under its entry's number; a file found in the way under its own name.
  const std::string base = record.entry ? std::to_string(*record.entry) : split_last_component(file).name;
  for (int suffix = 0;; ++suffix) {
    const std::string name = name_with_suffix(base, suffix);
    // A lone record blocks its name too, since writing here would replace it. With "12" and
    // "12.1.record" present, the text becomes "12.2".
    if (is_taken(name) || is_taken(name + std::string(kRecordSuffix))) continue;
    const std::string path = folder + name;
    write_record_for(path, record, file);
    if (!add_name(utf8(file), utf8(path))) {
      // errno is saved first, because the unlink inside remove_file can change it.
      const int err = errno;
      // The record just written has no text, so it goes before the next suffix is tried or the
      // failure is thrown.
      remove_file(utf8(path + std::string(kRecordSuffix)));
      if (err == EEXIST) continue;  // made meanwhile
      fail_parking(err, "keep the text in", utf8(path), file);
    }
    // The new name must be on disk before the old one is removed; otherwise a crash could lose
    // both.
    sync_directory(utf8(folder_of(path)));
    remove_file(utf8(file));
    return path;
  }
}

void replace_parked_text(const ParkedText& parked, const std::string& file, const ParkRecord& record) {
  // If the record cannot be written this throws before either text is touched. From here until the
  // rename, the new record stands beside the old text.
  write_record_for(parked.path, record, file);
  // rename swaps the new text in as one step, so the parked name holds either the old text or the
  // new one, whole.
  if (::rename(utf8(file).c_str(), utf8(parked.path).c_str()) == 0) {
    sync_directory(utf8(folder_of(parked.path)));
    return;
  }
  if (errno != EXDEV) fail_parking(errno, "keep the text in", utf8(parked.path), file);
  // Across file systems: a whole copy first, so that one of the two texts
  // is complete at every moment.
  copy_file_durably(utf8(file), utf8(parked.path));
  remove_file(utf8(file));
}

void remove_parked_text(const std::string& path) {
  // The text goes first: a kill in between leaves a lone record, which is cleared later. The other
  // way round, a text would remain with its origin lost.
  remove_file(utf8(path));
  remove_file(utf8(path + std::string(kRecordSuffix)));
}

std::string drop_parked_text(std::string_view data_directory, const ParkedText& parked, int n) {
  // The move comes before the record's removal, so a move that throws leaves text and record
  // together.
  const std::string kept = move_into_versions(data_directory, n, parked.path);
  remove_file(utf8(parked.path + std::string(kRecordSuffix)));
  return kept;
}

void remove_records_without_text(std::string_view data_directory) {
  const std::string folder = unstored_folder(data_directory);
  const std::vector<std::string> names = names_in(folder);
  for (const std::string& name : names) {
    if (!name.ends_with(kRecordSuffix)) continue;
    // "12.1.record" belongs to "12.1"; the record is removed only if that exact name is missing
    // from the listing.
    const std::string text = name.substr(0, name.size() - kRecordSuffix.size());
    if (std::find(names.begin(), names.end(), text) == names.end()) remove_file(utf8(folder + name));
  }
}

void copy_parked_text(const std::string& parked, const std::string& to) {
  // Refused before copying, so that a file already at the target is not written over.
  if (exists(utf8(to))) throw_for_file(EEXIST, "write", utf8(to));
  copy_file_durably(utf8(parked), utf8(to));
}

}  // namespace karvent
