// SPDX-License-Identifier: MIT
#include "index/index_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/file_lock.h"
#include "base/files.h"

namespace karvent {
namespace {

bool refused(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// The open file, or the errno of the step that decides why there is none:
// where the file does not exist, that of creating it, not of a later
// fallback (which could only say again that the file is missing).
struct Opened {
  int fd = -1;
  int error = 0;
  const char* doing = "open";
};

Opened open_with_fallbacks(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return {-1, errno, "create"};
  }
  if (fd < 0 && refused(errno)) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 && refused(errno)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {-1, errno, "open"};
  return {fd, 0, "open"};
}

off_t offset_of(int n) { return end_of_record(n - 1); }

}  // namespace

std::string index_locked_text(const std::string& path, std::optional<pid_t> holder) {
  return path + in_use_ending(holder);
}

void throw_index_locked(const std::string& locked_text) {
  throw FatalError(error_number::kLocked, {locked_text, quit_first_advice("a data directory")});
}

void IndexFile::open(const std::string& path) {
  if (const std::optional<Problem> locked = open_unless_locked(path)) throw_index_locked(locked->text);
}

std::optional<Problem> IndexFile::open_unless_locked(const std::string& path) {
  close();
  const Opened opened = open_with_fallbacks(cp437_to_utf8(path));
  if (opened.fd < 0) throw_for_errno(opened.error, opened.doing, path);
  // A file open only for reading can hold only a read lock, which still
  // keeps every writer out.
  if (!lock_whole_file(opened.fd)) {
    const std::optional<pid_t> holder = lock_holder(opened.fd);
    ::close(opened.fd);
    return Problem{index_locked_text(path, holder)};
  }
  fd_ = opened.fd;
  path_ = path;
  return std::nullopt;
}

void IndexFile::close() {
  // Closing the file gives up its lock.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool IndexFile::is_file(const std::string& path) const {
  struct stat open_file;
  struct stat named;
  if (fd_ < 0 || ::fstat(fd_, &open_file) != 0 || ::stat(cp437_to_utf8(path).c_str(), &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

void IndexFile::take_over(IndexFile& other) {
  if (&other == this) return;
  close();
  fd_ = other.fd_;
  path_ = std::move(other.path_);
  other.fd_ = -1;
}

IndexRecord IndexFile::read_record(int n) const {
  // On the stack: a page is 36 reads. Past the end of the file the rest
  // reads as zero bytes.
  std::array<char, IndexRecord::kSize> bytes{};
  if (!read_at(fd_, bytes.data(), bytes.size(), static_cast<std::uint64_t>(offset_of(n)))) {
    throw_for_errno(errno, "read", path_);
  }
  return *IndexRecord::from_bytes(std::string_view(bytes.data(), bytes.size()));
}

std::vector<IndexRecord> IndexFile::read_all() const {
  std::string bytes(kIndexFileSize, '\0');
  const std::optional<std::size_t> filled = read_at(fd_, bytes.data(), bytes.size(), 0);
  if (!filled) throw_for_errno(errno, "read", path_);
  bytes.resize(*filled);
  return parse_index(bytes);
}

void IndexFile::write_record(int n, const IndexRecord& record) {
  const std::string_view bytes = record.bytes();
  ssize_t written;
  do {
    written = ::pwrite(fd_, bytes.data(), bytes.size(), offset_of(n));
  } while (written < 0 && errno == EINTR);
  if (written < 0) throw_for_errno(errno, "write", path_);
  if (written != static_cast<ssize_t>(bytes.size())) {
    cut_off_torn_record(offset_of(n), written);
    throw_for_errno(ENOSPC, "write", path_);
  }
}

// A full disk takes only part of a record that extends the file; left
// there, the file would end in a torn record and no longer be whole records.
// Where the file now ends with those bytes, it goes back to the record's
// start, so that every record before it stays and none is half written.
void IndexFile::cut_off_torn_record(off_t record_start, ssize_t written) {
  struct stat file;
  if (written <= 0 || ::fstat(fd_, &file) != 0) return;
  if (file.st_size != record_start + written) return;
  // Best effort: the full disk is what is reported either way.
  while (::ftruncate(fd_, record_start) != 0 && errno == EINTR) {
  }
}

off_t IndexFile::size() const {
  struct stat file;
  if (::fstat(fd_, &file) != 0) throw_for_errno(errno, "read", path_);
  return file.st_size;
}

void IndexFile::shorten_to(off_t length) {
  if (size() <= length) return;
  while (::ftruncate(fd_, length) != 0) {
    if (errno != EINTR) throw_for_errno(errno, "write", path_);
  }
}

}  // namespace karvent
