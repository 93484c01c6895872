// SPDX-License-Identifier: MIT
#include "setup/from_dos_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/fatal_error.h"
#include "base/file_descriptor.h"
#include "base/whole_files.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// Files are copied and compared in blocks of 64 KiB: one of 150,000 bytes takes blocks of 65,536,
// 65,536 and 18,928, then an empty one that ends the loop.
constexpr std::size_t kBlock = 1 << 16;

struct stat status_of(const fs::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) throw_for_file(errno, "read", path);
  return info;
}

int open_to_read(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw_for_file(errno, "read", path);
  return fd;
}

// Up to `size` bytes; fewer only at the end of the file.
std::size_t read_block(int fd, char* into, std::size_t size, const fs::path& path) {
  // read() may give less than was asked before the end of the file, so the loop goes on until the
  // block is full. same_contents() relies on this: it takes blocks of unequal length for a
  // difference between the files.
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, into + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw_for_file(errno, "read", path);
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// An error in writing may show only at fsync() or close(), so both results are checked before the
// file counts as written.
void flush_and_close(FileDescriptor& fd, const fs::path& path) {
  if (::fsync(fd.get()) != 0) throw_for_file(errno, "write", path);
  if (fd.close() != 0) throw_for_file(errno, "write", path);
}

std::string folder_name(int n) { return std::string(kBackupFolderName) + (n == 1 ? "" : "-" + std::to_string(n)); }

// lstat() does not follow links, so a link that leads nowhere takes the name too. A name whose
// ".unfinished" file is left stays taken even when its folder is gone.
bool taken(const std::string& name) {
  struct stat info;
  return ::lstat(name.c_str(), &info) == 0 || ::lstat((name + ".unfinished").c_str(), &info) == 0;
}

// A bare file name has an empty parent path, which cannot be opened as a directory, so "." stands
// for it.
fs::path directory_of(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

}  // namespace

void copy_file_contents(const fs::path& from, const fs::path& to, mode_t mode) {
  FileDescriptor in(open_to_read(from));
  // O_EXCL makes this fail where `to` exists, even as a link, so no earlier copy is written over.
  FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!out.valid()) throw_for_file(errno, "write", to);
  std::string block(kBlock, '\0');
  for (;;) {
    const std::size_t got = read_block(in.get(), block.data(), block.size(), from);
    if (got == 0) break;
    write_all_or_throw(out.get(), std::string_view(block.data(), got), to);
  }
  flush_and_close(out, to);
}

bool same_contents(const fs::path& a, const fs::path& b) {
  FileDescriptor in_a(open_to_read(a));
  FileDescriptor in_b(open_to_read(b));
  std::string block_a(kBlock, '\0');
  std::string block_b(kBlock, '\0');
  for (;;) {
    const std::size_t got_a = read_block(in_a.get(), block_a.data(), block_a.size(), a);
    const std::size_t got_b = read_block(in_b.get(), block_b.data(), block_b.size(), b);
    // Equal lengths of 0 mean that both files ended together with no difference before.
    if (got_a != got_b || block_a.compare(0, got_a, block_b, 0, got_b) != 0) return false;
    if (got_a == 0) return true;
  }
}

void sync_directory(const fs::path& directory) {
  FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid() || ::fsync(fd.get()) != 0) throw_for_file(errno, "write", directory);
}

void BackupFolder::make() {
  // The loop is not entered where the folder has a name already. Where another process takes the
  // name between taken() and mkdir(), EEXIST leads on to the next number.
  for (int n = 1; name_.empty(); ++n) {
    const std::string candidate = folder_name(n);
    if (taken(candidate)) continue;
    if (::mkdir(candidate.c_str(), 0777) == 0) {
      name_ = candidate;
    } else if (errno != EEXIST) {
      throw_for_file(errno, "make the directory", candidate);
    }
  }
  sync_directory(".");
}

void BackupFolder::keep(const fs::path& relative_path) {
  if (name_.empty()) make();
  // The path must be relative: joining an absolute one would drop the backup folder's name and
  // give the original itself.
  const fs::path copy = fs::path(name_) / relative_path;
  std::error_code error;
  fs::create_directories(copy.parent_path(), error);
  if (error) throw_for_file(error.value(), "make the directory", copy.parent_path());

  // The status is taken before the copy, since reading the original may change its access time.
  const struct stat original = status_of(relative_path);
  copy_file_contents(relative_path, copy, original.st_mode & 07777);
  // The times are set once the contents are written, as each write would move the modification
  // time again.
  const struct timespec times[2] = {original.st_atim, original.st_mtim};
  if (::utimensat(AT_FDCWD, copy.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) throw_for_file(errno, "write", copy);
  if (!same_contents(relative_path, copy)) {
    throw FatalError(error_number::kDeviceError,
                     {"The backup " + copy.string() + " differs from " + relative_path.string() + " when read back."},
                     FatalError::Text::kUtf8);
  }
  // A new name is on the disk only when its directory is flushed, so each level goes in turn: for
  // from-dos-backup/A/B/F these are from-dos-backup/A/B, from-dos-backup/A and from-dos-backup.
  // The empty parent ends the loop; make() flushed the working directory.
  for (fs::path dir = copy.parent_path(); !dir.empty(); dir = dir.parent_path()) sync_directory(dir);
}

void BackupFolder::remove() {
  if (name_.empty()) return;
  std::error_code ignored;
  fs::remove_all(name_, ignored);
  name_.clear();
}

fs::path file_behind(const fs::path& path) {
  std::error_code error;
  const fs::path behind = fs::canonical(path, error);
  if (error) throw_for_file(error.value(), "find", path);
  // With the working directory /w, a link to /w/data/K.zip gives data/K.zip; one to /mnt/K.zip
  // would give ../mnt/K.zip, so the absolute path is returned instead.
  const fs::path relative = behind.lexically_relative(fs::current_path(error));
  return !error && !relative.empty() && *relative.begin() != ".." ? relative : behind;
}

fs::path prepared_path(const fs::path& target) {
  std::error_code error;
  // symlink_status() looks at the link itself, so a link that leads nowhere counts as there and
  // file_behind() throws. The prepared file shares the real file's directory, which lets rename()
  // replace it: data/K.zip is prepared as data/.K.zip.from-dos-new.
  const bool there = fs::exists(fs::symlink_status(target, error));
  const fs::path file = there ? file_behind(target) : target;
  return directory_of(file) / ("." + file.filename().string() + ".from-dos-new");
}

namespace {

mode_t mode_for(const fs::path& target) {
  struct stat info;
  if (::stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  // The umask can be read only by setting it, so it is put back at once. With a mask of 022 a new
  // file gets 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The old prepared file has to go first, because O_EXCL would refuse to open over it.
int open_prepared(const fs::path& prepared, mode_t mode) {
  ::unlink(prepared.c_str());  // one a stopped run left
  const int fd = ::open(prepared.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) throw_for_file(errno, "write", prepared);
  // The mode asked for, whatever the umask takes away.
  if (::fchmod(fd, mode) != 0) {
    // close() may change errno, so the error of fchmod() is saved for the message.
    const int err = errno;
    ::close(fd);
    throw_for_file(err, "write", prepared);
  }
  return fd;
}

}  // namespace

void finish_prepared(const fs::path& target) {
  const fs::path prepared = prepared_path(target);
  // The mode is set before the flush, so that it reaches the disk with the contents and the later
  // rename puts a complete file in place.
  if (::chmod(prepared.c_str(), mode_for(target)) != 0) throw_for_file(errno, "write", prepared);
  FileDescriptor fd(::open(prepared.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) throw_for_file(errno, "write", prepared);
  flush_and_close(fd, prepared);
  sync_directory(directory_of(prepared));
}

void prepare_bytes(const fs::path& target, std::string_view bytes) {
  const fs::path prepared = prepared_path(target);
  FileDescriptor fd(open_prepared(prepared, mode_for(target)));
  write_all_or_throw(fd.get(), bytes, prepared);
  flush_and_close(fd, prepared);
  sync_directory(directory_of(prepared));
}

void put_in_place(const fs::path& target) {
  const fs::path prepared = prepared_path(target);
  struct stat info;
  // A missing prepared file means that the rename happened in an earlier run, which lets
  // apply_steps() go through the whole journal again.
  if (::lstat(prepared.c_str(), &info) != 0) return;  // done already
  std::error_code error;
  const bool there = fs::exists(fs::symlink_status(target, error));
  const fs::path file = there ? file_behind(target) : target;
  // The rename goes over the file behind the link; over `target` itself it would replace the link.
  if (::rename(prepared.c_str(), file.c_str()) != 0) throw_for_file(errno, "replace", file);
  sync_directory(directory_of(file));
}

void replace_file(const fs::path& target, const std::string& bytes) {
  prepare_bytes(target, bytes);
  put_in_place(target);
}

}  // namespace karvent
