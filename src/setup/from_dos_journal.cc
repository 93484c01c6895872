// SPDX-License-Identifier: MIT
#include "setup/from_dos_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/file_descriptor.h"
#include "base/whole_files.h"
#include "setup/from_dos_backup.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// Keeps the record of a run as a small text file in the working directory: a heading, then one
// word per line, with an escaped value after a blank where there is one. write_journal replaces
// that file as a whole, find_journal looks for one left behind and rebuilds the Journal from it,
// and remove_journal deletes it. The writer and parse_journal must agree on the words and the
// escaping, or a stopped run cannot be picked up.
constexpr std::string_view kHeading = "karvent --from-dos: unfinished\n";

// A path on one line: "%" and a line feed are written as %25 and %0A.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '%') {
      out += "%25";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out += c;
    }
  }
  return out;
}

// Goes once from left to right and never looks again at what an escape gave: the name "%0A" is
// stored as "%250A" and comes back as "%0A", not as a line feed. Any other "%" stays as it is.
std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '%' && text.substr(k, 3) == "%25") {
      out += '%';
      k += 2;
    } else if (text[k] == '%' && text.substr(k, 3) == "%0A") {
      out += '\n';
      k += 2;
    } else {
      out += text[k];
    }
  }
  return out;
}

// On false, errno still holds the reason from read, which find_journal turns into text.
bool read_all(int fd, std::string& bytes) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

std::optional<Journal> parse_journal(const std::string& bytes) {
  if (!bytes.starts_with(kHeading)) return std::nullopt;
  Journal journal;
  // Only a line closed by a line feed counts; an unended tail is dropped, and an unknown word is
  // passed over.
  for (std::size_t start = kHeading.size(), end; (end = bytes.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string_view line = std::string_view(bytes).substr(start, end - start);
    const std::size_t blank = line.find(' ');
    const std::string_view word = line.substr(0, blank);
    const std::string value = blank == std::string_view::npos ? "" : unescaped(line.substr(blank + 1));
    if (word == "backup") journal.backup = value;
    if (word == "changing") journal.changing = true;
    if (word == "replace") journal.steps.push_back({JournalStep::Kind::kReplace, value});
    if (word == "remove") journal.steps.push_back({JournalStep::Kind::kRemove, value});
    if (word == "made") journal.made.push_back(value);
  }
  if (journal.backup.empty()) return std::nullopt;
  return journal;
}

}  // namespace

std::optional<Journal> find_journal(std::optional<UnreadableJournal>& unreadable) {
  std::error_code error;
  for (fs::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(kBackupFolderName) || !name.ends_with(".unfinished")) continue;
    const FileDescriptor fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    std::string bytes;
    if (!fd.valid() || !read_all(fd.get(), bytes)) {
      unreadable = UnreadableJournal{name, std::strerror(errno)};
      continue;
    }
    std::optional<Journal> journal = parse_journal(bytes);
    // The backup named inside must give the file's own name, so a journal copied or renamed to
    // another name is not acted on.
    if (journal && journal->path() == name) return journal;
    unreadable = UnreadableJournal{name, "it is not the journal that karvent --from-dos writes"};
  }
  return std::nullopt;
}

void write_journal(const Journal& journal) {
  std::string bytes(kHeading);
  bytes += "backup " + escaped(journal.backup) + "\n";
  if (journal.changing) bytes += "changing\n";
  for (const JournalStep& step : journal.steps) {
    bytes += (step.kind == JournalStep::Kind::kReplace ? "replace " : "remove ") + escaped(step.target.string()) + "\n";
  }
  for (const fs::path& file : journal.made) bytes += "made " + escaped(file.string()) + "\n";
  const fs::path beside = journal.path().string() + ".new";
  ::unlink(beside.c_str());
  // The unlink above clears what a stopped write left, as O_EXCL refuses an existing file.
  FileDescriptor fd(::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd.valid()) throw_for_file(errno, "write", beside);
  write_all_or_throw(fd.get(), bytes, beside);
  // The bytes must be on disk before the rename, or a crash could leave the journal's name on an
  // incomplete file.
  if (::fsync(fd.get()) != 0 || fd.close() != 0) throw_for_file(errno, "write", beside);
  if (::rename(beside.c_str(), journal.path().c_str()) != 0) throw_for_file(errno, "write", journal.path());
  sync_directory(".");
}

void remove_journal(const Journal& journal) {
  // A journal already gone counts as removed.
  if (::unlink(journal.path().c_str()) != 0 && errno != ENOENT) throw_for_file(errno, "remove", journal.path());
  sync_directory(".");
}

}  // namespace karvent
