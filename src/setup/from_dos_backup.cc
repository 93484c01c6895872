#include "setup/from_dos_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/file_descriptor.h"
#include "base/whole_files.h"

namespace karvent {
namespace {

struct stat status_of(const std::filesystem::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) throw_for_file(errno, "read", path);
  return info;
}


// Writes, flushes to the disk and closes the open file `fd` of `path`.
void write_and_close(FileDescriptor& fd, const std::string& bytes, const std::filesystem::path& path) {
  write_all_or_throw(fd.get(), bytes, path);
  if (::fsync(fd.get()) != 0) throw_for_file(errno, "write", path);
  if (fd.close() != 0) throw_for_file(errno, "write", path);
}

// A file made beside another, removed again unless it was renamed into place.
class FileBeside {
 public:
  explicit FileBeside(const std::filesystem::path& target)
      : name_((target.parent_path() / ("." + target.filename().string() + ".from-dos-XXXXXX")).string()),
        fd_(::mkstemp(name_.data())) {
    if (fd_.get() < 0) throw_for_file(errno, "write a file beside", target);
  }
  ~FileBeside() {
    if (!renamed_) ::unlink(name_.c_str());
  }
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  FileDescriptor& fd() { return fd_; }
  std::filesystem::path path() const { return name_; }
  void renamed() { renamed_ = true; }

 private:
  std::string name_;  // the pattern until mkstemp fills it in
  FileDescriptor fd_;
  bool renamed_ = false;
};

}  // namespace

void BackupFolder::keep(const std::filesystem::path& relative_path) {
  for (int n = 1; name_.empty(); ++n) {
    const std::string candidate = std::string(kBackupFolderName) + (n == 1 ? "" : "-" + std::to_string(n));
    if (::mkdir(candidate.c_str(), 0777) == 0) {
      name_ = candidate;
    } else if (errno != EEXIST) {
      throw_for_file(errno, "make the directory", candidate);
    }
  }
  const std::filesystem::path copy = std::filesystem::path(name_) / relative_path;
  std::error_code error;
  std::filesystem::create_directories(copy.parent_path(), error);
  if (error) throw_for_file(error.value(), "make the directory", copy.parent_path());

  const struct stat original = status_of(relative_path);
  const std::string bytes = read_whole_file(relative_path);
  FileDescriptor fd(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, original.st_mode & 07777));
  if (fd.get() < 0) throw_for_file(errno, "write", copy);
  write_all_or_throw(fd.get(), bytes, copy);
  const struct timespec times[2] = {original.st_atim, original.st_mtim};
  if (::futimens(fd.get(), times) != 0) throw_for_file(errno, "write", copy);
  write_and_close(fd, "", copy);
}



void replace_file(const std::filesystem::path& target, const std::string& bytes) {
  const struct stat original = status_of(target);
  FileBeside beside(target);
  if (::fchmod(beside.fd().get(), original.st_mode & 07777) != 0) throw_for_file(errno, "write", beside.path());
  write_and_close(beside.fd(), bytes, beside.path());
  if (::rename(beside.path().c_str(), target.c_str()) != 0) throw_for_file(errno, "replace", target);
  beside.renamed();
}

void replace_file_with_copy(const std::filesystem::path& target, const std::filesystem::path& source) {
  replace_file(target, read_whole_file(source));
}

}  // namespace karvent
