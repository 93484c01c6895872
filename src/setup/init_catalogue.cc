#include "setup/init_catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config_file.h"
#include "app/program.h"
#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/file_descriptor.h"
#include "base/files.h"
#include "base/own_files.h"
#include "base/whole_files.h"
#include "index/index_file.h"
#include "index/initialise_index.h"

namespace karvent {
namespace {

bool exists_cp437(const std::string& cp437_path) { return exists(cp437_to_utf8(cp437_path)); }

bool exists_in_any_case(std::string_view prefix, std::string_view name) {
  return exists_cp437(own_file_path(prefix, name));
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

// Why no catalogue may be made here (one line), or nothing where one may.
// Whatever a catalogue could already hold is left alone: its configuration,
// an index, an archive of texts.
std::optional<std::string> reason_to_refuse() {
  if (exists_in_any_case("", kConfigFileName)) {
    return "there is a catalogue here already: " + own_file_path("", kConfigFileName);
  }
  for (const std::string& directory : new_data_directories()) {
    const std::string path = without_last_slash(directory);
    struct stat info;
    if (::stat(cp437_to_utf8(path).c_str(), &info) != 0) continue;
    if (!S_ISDIR(info.st_mode)) return path + " is here and is not a directory";
    for (const std::string_view name : {kIndexFileName, kArchiveFileName}) {
      if (exists_in_any_case(directory, name)) {
        return "there is a catalogue in " + directory + " already: " + own_file_path(directory, name);
      }
    }
  }
  return std::nullopt;
}

// What this run has made or replaced so far, so that a failure half-way can
// put the directory back as it was: a half-made catalogue would otherwise
// stand in the way of the next --init.
class Changes {
 public:
  void made_directory(const std::string& path) { changes_.push_back({path, Kind::kDirectory, {}}); }
  void made_file(const std::string& path) { changes_.push_back({path, Kind::kFile, {}}); }
  void replaced_file(const std::string& path, std::string old_bytes) {
    changes_.push_back({path, Kind::kReplaced, std::move(old_bytes)});
  }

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
        case Kind::kReplaced:
          put_back_bytes(path, change->old_bytes);
          break;
      }
    }
    changes_.clear();
  }

 private:
  enum class Kind { kDirectory, kFile, kReplaced };
  struct Change {
    std::string path;  // code page 437
    Kind kind;
    std::string old_bytes;
  };

  static void put_back_bytes(const std::string& utf8_path, const std::string& bytes) {
    const int fd = ::open(utf8_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
  }

  std::vector<Change> changes_;
};

void make_directory(const std::string& directory, Changes& changes) {
  const std::string path = without_last_slash(directory);
  if (exists_cp437(path)) return;
  if (::mkdir(cp437_to_utf8(path).c_str(), 0777) != 0) throw_for_errno(errno, "make the directory", path);
  changes.made_directory(path);
}

// As SET leaves it after two yeses: all 999 entries "...... Not used".
void write_initialised_index(const std::string& directory, Changes& changes) {
  const std::string path = directory + std::string(kIndexFileName);
  changes.made_file(path);
  IndexFile index;
  index.open(path);
  for (int n = 1; n <= kCapacity; ++n) {
    index.set_not_used();
    index.write(n);
  }
}

void write_kill_file(const std::string& directory, Changes& changes) {
  const std::string path = own_file_path(directory, kKillFileName);
  if (exists_cp437(path)) {
    changes.replaced_file(path, read_whole_file(cp437_to_utf8(path)));
  } else {
    changes.made_file(path);
  }
  write_kill_file_into(directory);
}

// Never over an existing file, even one made since the check.
void write_config_file(Changes& changes) {
  const std::string path(kConfigFileName);
  std::string bytes;
  for (const std::string_view line : kDefaultConfigLines) {
    bytes += line;
    bytes += "\r\n";
  }
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.valid()) throw_for_errno(errno, "write", path);
  changes.made_file(path);
  write_all_or_throw(fd.get(), bytes, path);
  if (fd.close() != 0) throw_for_errno(errno, "write", path);
}

// The configuration comes last: until it is there, the directory holds no
// catalogue that karvent would start on.
void make_catalogue(Changes& changes) {
  for (const std::string& directory : new_data_directories()) {
    make_directory(directory, changes);
    write_initialised_index(directory, changes);
    write_kill_file(directory, changes);
  }
  write_config_file(changes);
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

}  // namespace

int init_catalogue(std::ostream& out, std::ostream& err) {
  ConfigChangeLock config_lock;
  if (const std::optional<std::string> in_use = config_lock.take()) {
    err << "karvent: " << *in_use << "\n"
        << "karvent: quit that catalogue first; nothing was changed.\n";
    return 1;
  }
  if (const std::optional<std::string> reason = reason_to_refuse()) {
    err << "karvent: " << cp437_to_utf8(*reason) << ".\n"
        << "karvent: --init never writes over a catalogue; nothing was changed.\n";
    return 1;
  }
  Changes changes;
  try {
    make_catalogue(changes);
  } catch (const FatalError& failure) {
    changes.take_back();
    for (const std::string& line : failure.utf8_advice()) err << "karvent: " << line << "\n";
    err << "karvent: --init failed (error " << failure.number() << ") and took back what it had made.\n";
    return failure.number();
  }
  tell_what_was_made(out);
  return 0;
}

}  // namespace karvent
