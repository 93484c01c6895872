// SPDX-License-Identifier: MIT
#include "setup/init_catalogue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/file_descriptor.h"
#include "base/files.h"
#include "base/own_files.h"
#include "base/whole_files.h"
#include "catalogue/config_file.h"
#include "catalogue/program.h"
#include "entries/initialise_index.h"
#include "index/index_file.h"
#include "search/text_archive.h"

// How a run that is killed half-way stays harmless: the catalogue is six
// names in the working directory (KARVENT.CFG and five data directories that
// may be there already, holding the user's other files), so no one rename
// can bring it all into place at once. Instead each index, kill file and
// KARVENT.CFG is written whole under a name of its own, flushed, and then
// given its name in one rename that never replaces a file; KARVENT.CFG comes
// last. A killed run therefore leaves no KARVENT.CFG, no half-written file,
// and only files that the next run recognises as its own: an index or a kill
// file exactly as --init writes it, an unfinished file it removes. That run
// finishes the catalogue. Any other file of those names is the user's, and
// --init refuses to run beside it.

namespace karvent {
namespace {

// A file being written carries this after its name until it is whole.
constexpr std::string_view kUnfinishedEnding = ".karvent-init";

constexpr std::string_view kNeverOverACatalogue = "--init never writes over a catalogue; nothing was changed.";
constexpr std::string_view kNeverThroughALink = "--init never writes through a symbolic link; nothing was changed.";
constexpr std::string_view kNeverOverAUsersFile =
    "--init never writes over a file it did not make; nothing was changed.";

bool exists_cp437(const std::string& cp437_path) { return exists(cp437_to_utf8(cp437_path)); }

bool exists_in_any_case(std::string_view prefix, std::string_view name) {
  return exists_cp437(own_file_path(prefix, name));
}

bool is_symbolic_link(const std::string& cp437_path) {
  struct stat info;
  return ::lstat(cp437_to_utf8(cp437_path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// "notes/" names the directory "notes".
std::string without_last_slash(const std::string& directory) { return directory.substr(0, directory.size() - 1); }

std::vector<std::string> new_data_directories() {
  std::vector<std::string> directories;
  for (int k = 0; k < kDataDirectoryCount; ++k) {
    directories.emplace_back(kDefaultConfigLines[config_line_of(k + 1) - 1]);
  }
  return directories;
}

std::string default_config_bytes() {
  std::string bytes;
  for (const std::string_view line : kDefaultConfigLines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

// The bytes of the file `name` in `directory_fd`, never through a link.
std::string read_plain_file(int directory_fd, const std::string& name, const std::string& shown) {
  FileDescriptor fd(::openat(directory_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) throw_for_file(errno, "read", shown);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_for_file(errno, "read", shown);
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// The index a killed run left: under the exact name --init gives it, a plain
// file, and byte for byte what it writes. It holds no description and, with
// no archive beside it, no text, so the next run keeps it as it is.
bool is_index_left_by_init(const std::string& directory, const std::string& found) {
  if (found != directory + std::string(kIndexFileName)) return false;
  struct stat info;
  if (::lstat(cp437_to_utf8(found).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_size != static_cast<off_t>(kIndexFileSize)) return false;
  try {
    return read_plain_file(AT_FDCWD, cp437_to_utf8(found), cp437_to_utf8(found)) == not_used_index();
  } catch (const FatalError&) {
    return false;  // one it cannot read is not known to be its own
  }
}

// A kill file is its own where it is one a killed run left: under its own
// name, a plain file, byte for byte what it writes.
bool is_kill_file_left_by_init(const std::string& directory, const std::string& found) {
  if (found != directory + std::string(kKillFileName)) return false;
  struct stat info;
  if (::lstat(cp437_to_utf8(found).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_size != static_cast<off_t>(kKillFileText.size())) return false;
  try {
    return read_plain_file(AT_FDCWD, cp437_to_utf8(found), cp437_to_utf8(found)) == kKillFileText;
  } catch (const FatalError&) {
    return false;
  }
}

struct Refusal {
  std::string reason;  // code page 437, one line
  std::string_view rule;
};

std::optional<Refusal> reason_in_data_directory(const std::string& directory) {
  const std::string path = without_last_slash(directory);
  struct stat info;
  if (::lstat(cp437_to_utf8(path).c_str(), &info) != 0) return std::nullopt;
  if (S_ISLNK(info.st_mode)) return Refusal{path + " is a symbolic link", kNeverThroughALink};
  if (!S_ISDIR(info.st_mode)) return Refusal{path + " is here and is not a directory", kNeverOverACatalogue};
  const std::string index = own_file_path(directory, kIndexFileName);
  if (exists_cp437(index) && !is_index_left_by_init(directory, index)) {
    return Refusal{"there is a catalogue in " + directory + " already: " + index, kNeverOverACatalogue};
  }
  // KARDATA.zip, or an archive another archiver made (KARDATA.ARJ, ...).
  if (const std::optional<std::string> archive = data_archive_file(directory)) {
    return Refusal{"there is a catalogue in " + directory + " already: " + utf8_to_cp437(*archive),
                   kNeverOverACatalogue};
  }
  const std::string kill_file = own_file_path(directory, kKillFileName);
  if (is_symbolic_link(kill_file)) return Refusal{kill_file + " is a symbolic link", kNeverThroughALink};
  if (exists_cp437(kill_file) && !is_kill_file_left_by_init(directory, kill_file)) {
    return Refusal{kill_file + " is here already, and --init did not make it", kNeverOverAUsersFile};
  }
  return std::nullopt;
}

// Why no catalogue may be made here, or nothing where one may. Whatever a
// catalogue could already hold is left alone: its configuration, an index,
// an archive of texts; and nothing is written through a link.
std::optional<Refusal> reason_to_refuse() {
  if (exists_in_any_case("", kConfigFileName)) {
    return Refusal{"there is a catalogue here already: " + own_file_path("", kConfigFileName), kNeverOverACatalogue};
  }
  for (const std::string& directory : new_data_directories()) {
    if (std::optional<Refusal> refusal = reason_in_data_directory(directory)) return refusal;
  }
  return std::nullopt;
}

// What this run has made or replaced so far, so that a failure half-way can
// put the directory back as it was: a half-made catalogue would otherwise
// stand in the way of the next --init.
class Changes {
 public:
  void made_directory(const std::string& path) { changes_.push_back({path, Kind::kDirectory}); }
  void made_file(const std::string& path) { changes_.push_back({path, Kind::kFile}); }

  // Latest first, so that each directory is empty again when it goes.
  void take_back() {
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
      const std::string path = cp437_to_utf8(change->path);
      switch (change->kind) {
        case Kind::kDirectory:
          ::rmdir(path.c_str());
          break;
        case Kind::kFile:
          ::unlink(path.c_str());
          break;
      }
    }
    changes_.clear();
  }

 private:
  enum class Kind { kDirectory, kFile };
  struct Change {
    std::string path;  // code page 437
    Kind kind;
  };

  std::vector<Change> changes_;
};

// The run's changes, and the count of them that the step hook is told.
class Run {
 public:
  explicit Run(const InitStepHook& after_step) : after_step_(after_step) {}

  void changed() {
    ++steps_;
    if (after_step_) after_step_(steps_);
  }

  Changes changes;

 private:
  const InitStepHook& after_step_;
  int steps_ = 0;
};

// Over a file size limit (ulimit -f) a write then fails with EFBIG, and is
// told and taken back like a full disk, instead of the signal ending the
// run half-way without a word.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previous_);
  }
  ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &previous_, nullptr); }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

// The file's data reach the disk before its name does, so that even a
// power cut never leaves a KARVENT.CFG or index of 0 bytes under its name.
void flush_to_disk(int fd, const std::string& shown) {
  if (::fsync(fd) != 0 && errno != EINVAL) throw_for_file(errno, "write", shown);  // EINVAL: cannot be synced
}

// Renames `from` to `to` in the directory, failing where `to` exists, even
// one made since the check.
void give_name(int directory_fd, const std::string& from, const std::string& to, const std::string& shown) {
  if (::renameat2(directory_fd, from.c_str(), directory_fd, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) throw_for_file(errno, "write", shown);
  // A file system whose rename cannot refuse: a second link never replaces.
  if (::linkat(directory_fd, from.c_str(), directory_fd, to.c_str(), 0) != 0) throw_for_file(errno, "write", shown);
  ::unlinkat(directory_fd, from.c_str(), 0);
}

// `bytes` as the new file `name` of the directory `directory_fd`, whose
// path is `prefix`: written whole under its unfinished name, flushed, then
// renamed, so that under its own name it is whole or not there at all.
void place_new_file(int directory_fd, const std::string& prefix, std::string_view name, std::string_view bytes,
                    Run& run) {
  const std::string final_name(name);
  const std::string unfinished = final_name + std::string(kUnfinishedEnding);
  const std::string shown = cp437_to_utf8(prefix + final_name);
  if (::unlinkat(directory_fd, unfinished.c_str(), 0) == 0) run.changed();  // left by a killed run
  FileDescriptor fd(
      ::openat(directory_fd, unfinished.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) throw_for_file(errno, "write", shown);
  run.changes.made_file(prefix + unfinished);
  run.changed();
  write_all_or_throw(fd.get(), bytes, shown);
  run.changed();
  flush_to_disk(fd.get(), shown);
  if (fd.close() != 0) throw_for_file(errno, "write", shown);
  give_name(directory_fd, unfinished, final_name, shown);
  run.changes.made_file(prefix + final_name);
  run.changed();
}

// The data directory, made where it is missing, opened so that every file
// in it is reached without following a link put in its place.
int open_data_directory(const std::string& directory, Run& run) {
  const std::string path = without_last_slash(directory);
  const std::string utf8_path = cp437_to_utf8(path);
  if (::mkdir(utf8_path.c_str(), 0777) == 0) {
    run.changes.made_directory(path);
    run.changed();
  } else if (errno != EEXIST) {
    throw_for_errno(errno, "make the directory", path);
  }
  const int fd = ::open(utf8_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw_for_file(errno, "open", utf8_path);
  return fd;
}

// The configuration comes last: until it is there, the directory holds no
// catalogue that karvent would start on, and nothing that stops a new run.
void make_catalogue(int working_directory_fd, Run& run) {
  for (const std::string& directory : new_data_directories()) {
    const FileDescriptor directory_fd(open_data_directory(directory, run));
    // One found here passed the check: a killed run's, kept as it is.
    if (!exists_cp437(directory + std::string(kIndexFileName))) {
      place_new_file(directory_fd.get(), directory, kIndexFileName, not_used_index(), run);
    }
    if (!exists_cp437(directory + std::string(kKillFileName))) {
      place_new_file(directory_fd.get(), directory, kKillFileName, kKillFileText, run);
    }
  }
  place_new_file(working_directory_fd, "", kConfigFileName, default_config_bytes(), run);
}

std::string in_column(std::string_view name) {
  std::string column(name);
  column.resize(15, ' ');
  return "  " + column;
}

void tell_what_was_made(std::ostream& out) {
  out << "karvent: made a new catalogue in " << working_directory().value_or(".") << ":\n"
      << in_column(kConfigFileName) << "the configuration: editor, viewer, archiver, data directories\n";
  int k = 1;
  for (const std::string& directory : new_data_directories()) {
    out << in_column(directory) << "data directory " << k++ << ": an index of 999 unused entries, and " << kKillFileName
        << "\n";
  }
  out << "Start it here with:  karvent\n";
}

// Read where it may be, for the lock below; else only to reach what is in it.
int open_working_directory() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 ? fd : ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Two --init at once in one directory would write the same files: while
// one runs, the other refuses. False where another holds the directory; a
// file system without such locks, or a directory it cannot open, goes
// unlocked.
bool lock_against_another_init(int working_directory_fd) {
  return ::flock(working_directory_fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

}  // namespace

int init_catalogue(std::ostream& out, std::ostream& err, const InitStepHook& after_step) {
  ConfigChangeLock config_lock(LockHolder::kInit);
  if (const std::optional<Problem> in_use = config_lock.take()) {
    err << "karvent: " << in_use->text << "\n"
        << "karvent: quit that catalogue first; nothing was changed.\n";
    return 1;
  }
  const FileDescriptor working_directory_fd(open_working_directory());
  if (!lock_against_another_init(working_directory_fd.get())) {
    err << "karvent: another karvent --init is making a catalogue here.\n"
        << "karvent: let it finish; nothing was changed.\n";
    return 1;
  }
  if (const std::optional<Refusal> refusal = reason_to_refuse()) {
    err << "karvent: " << cp437_to_utf8(refusal->reason) << ".\n"
        << "karvent: " << refusal->rule << "\n";
    return 1;
  }
  const FileSizeSignalIgnored file_size_signal_ignored;
  Run run(after_step);
  try {
    make_catalogue(working_directory_fd.valid() ? working_directory_fd.get() : AT_FDCWD, run);
  } catch (const FatalError& failure) {
    run.changes.take_back();
    for (const std::string& line : failure.utf8_advice()) err << "karvent: " << line << "\n";
    err << "karvent: --init failed (error " << failure.number() << ") and took back what it had made.\n";
    return failure.number();
  }
  tell_what_was_made(out);
  return 0;
}

}  // namespace karvent
