#include "index/index_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/fatal_error.h"
#include "screen/cp437.h"

namespace karvent {
namespace {

bool refused(int err) { return err == EACCES || err == EPERM || err == EROFS; }

int open_with_fallbacks(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 && refused(errno)) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 && refused(errno)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}

off_t offset_of(int n) { return static_cast<off_t>(n - 1) * kRecordSize; }

}  // namespace

void IndexFile::open(const std::string& path) {
  close();
  const int fd = open_with_fallbacks(cp437_to_utf8(path));
  if (fd < 0) throw_for_errno(errno);
  fd_ = fd;
  record_.fill(0);
}

void IndexFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void IndexFile::read(int n) {
  size_t filled = 0;
  while (filled < record_.size()) {
    const ssize_t got = ::pread(fd_, record_.data() + filled, record_.size() - filled, offset_of(n) + filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw_for_errno(errno);
    if (got == 0) break;  // the end of the file: the rest reads as zero bytes
    filled += static_cast<size_t>(got);
  }
  std::fill(record_.begin() + filled, record_.end(), 0);
}

void IndexFile::write(int n) {
  ssize_t written;
  do {
    written = ::pwrite(fd_, record_.data(), record_.size(), offset_of(n));
  } while (written < 0 && errno == EINTR);
  if (written < 0) throw_for_errno(errno);
  if (written != kRecordSize) {
    cut_off_torn_record(offset_of(n), written);
    throw FatalError(error_number::kDiskFull);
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
  while (::ftruncate(fd_, record_start) != 0 && errno == EINTR) {
  }
}

void IndexFile::set_description(std::string_view text) {
  const size_t kept = std::min(text.size(), static_cast<size_t>(kDescriptionWidth));
  std::fill(record_.begin() + 1, record_.end(), ' ');
  std::copy_n(text.begin(), kept, record_.begin() + 1);
}

}  // namespace karvent
