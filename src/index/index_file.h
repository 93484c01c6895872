// SPDX-License-Identifier: MIT
// The index file of a data directory, its records read and written one at
// a time by entry number (index_record.h holds the format). Reads past the
// end of the file give unwritten records; writes go straight to the file.
// Every failure throws FatalError with the catalogue's error number.
//
// While it is open the file is locked (fcntl, the whole file: a write lock,
// or a read lock where it could only be opened for reading), so that a
// second catalogue on the same data directory cannot rewrite the same
// archive at the same time. The lock goes with the process: a crash leaves
// none behind, and the programs the catalogue starts do not hold it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/own_files.h"
#include "base/problem.h"
#include "index/index_record.h"

namespace karvent {

class IndexFile {
 public:
  IndexFile() = default;
  ~IndexFile() { close(); }
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  // Opens `path` (code page 437) for reading and writing, creating the file
  // when it is missing; where that is refused, for writing only, then for
  // reading only. A file that another process holds locked throws
  // FatalError 70, naming the process where the system tells it.
  void open(const std::string& path);
  // The same, but a file that another process holds locked is not opened,
  // and the problem says so. Every other failure throws.
  std::optional<Problem> open_unless_locked(const std::string& path);
  void close();
  bool is_open() const { return fd_ >= 0; }
  // The file is `path`, the one already open (the same file by another name included).
  bool is_file(const std::string& path) const;
  // Takes over the file `other` holds open, and its lock; `other` is left closed.
  void take_over(IndexFile& other);

  // n from 1 to 999: every caller has brought it into range.
  IndexRecord read_record(int n) const;
  // A full disk fails with 61; a record it took only part of is cut off
  // again where it extended the file.
  void write_record(int n, const IndexRecord& record);
  // All 999 records, in one read.
  std::vector<IndexRecord> read_all() const;

  // The file's length in bytes now.
  off_t size() const;
  // Cuts the file back to `length` bytes (never lengthens it).
  void shorten_to(off_t length);

 private:
  void cut_off_torn_record(off_t record_start, ssize_t written);

  int fd_ = -1;
  std::string path_;  // as opened, for the advice of a failure
};

// Why another process holds the lock on an index: one line naming the index
// and the process, for the message line of DIR and the fatal error exit.
std::string index_locked_text(const std::string& path, std::optional<pid_t> holder);

// FatalError 70 with that line and what to do about it.
[[noreturn]] void throw_index_locked(const std::string& locked_text);

}  // namespace karvent
