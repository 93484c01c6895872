// SPDX-License-Identifier: MIT
#include "catalogue/config_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/files.h"
#include "base/own_files.h"

namespace karvent {
namespace {

std::string as_code_page(const std::string& line) { return is_valid_utf8(line) ? utf8_to_cp437(line) : line; }

// Where the bytes come from: a file read a block at a time, or bytes in
// memory. Only what the eleven lines need is ever read.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte, left in place; nothing at the end.
  std::optional<char> peek() {
    if (pos_ == end_ && !refill()) return std::nullopt;
    return data_[pos_];
  }
  void skip() { ++pos_; }

 protected:
  // Makes [data_ + pos_, data_ + end_) the next bytes; false at the end.
  virtual bool refill() = 0;

  const char* data_ = nullptr;
  size_t pos_ = 0;
  size_t end_ = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) {
    data_ = bytes.data();
    end_ = bytes.size();
  }

 private:
  bool refill() override { return false; }
};

class FileSource : public ByteSource {
 public:
  FileSource(int fd, std::string path) : fd_(fd), path_(std::move(path)) { data_ = buffer_; }

 private:
  bool refill() override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw_for_errno(errno, "read", path_);
      pos_ = 0;
      end_ = static_cast<size_t>(n);
      return n > 0;
    }
  }

  int fd_;
  std::string path_;
  char buffer_[8192];
};

std::string lines_count(int count) { return std::to_string(count) + (count == 1 ? " line" : " lines"); }

[[noreturn]] void throw_too_few_lines(int lines_read, bool lone_line_feeds) {
  std::vector<std::string> advice{"KARVENT.CFG has " + lines_count(lines_read) +
                                  "; it needs eleven, each ending in CR LF."};
  if (lone_line_feeds) advice.push_back("Its lines end in LF only; convert them:  sed -i 's/$/\\r/' KARVENT.CFG");
  throw FatalError(error_number::kReadPastEnd, std::move(advice));
}

[[noreturn]] void throw_line_too_long(int line_number) {
  const std::string line = std::to_string(line_number);
  throw FatalError(error_number::kNoRoomForText,
                   {"Line " + line + " of KARVENT.CFG is over " + std::to_string(kLongestConfigLine) +
                        " characters long: not a configuration.",
                    "Correct KARVENT.CFG: it must be a text file of eleven short lines."});
}

ConfigLines read_lines_from(ByteSource& source) {
  ConfigLines lines;
  bool lone_line_feeds = false;
  for (int k = 0; k < kConfigLineCount; ++k) {
    // A read that would start at the end of the file has no line to give.
    if (!source.peek()) throw_too_few_lines(k, lone_line_feeds);
    std::string text;
    size_t length = 0;  // every byte of the line, the dropped ones too
    for (std::optional<char> c = source.peek(); c && *c != '\r'; c = source.peek()) {
      if (++length > kLongestConfigLine) throw_line_too_long(k + 1);
      if (*c == '\n') lone_line_feeds = true;
      if (*c != '\0') text += *c;
      source.skip();
    }
    if (source.peek()) {
      source.skip();  // the carriage return
      if (source.peek() == '\n') source.skip();
    }
    lines[k] = as_code_page(text);
  }
  return lines;
}

[[noreturn]] void throw_no_config_file() {
  const std::optional<std::string> cwd = working_directory();
  const std::string here = cwd ? utf8_to_cp437(*cwd) : std::string("this directory");
  throw FatalError(error_number::kFileNotFound,
                   {"There is no KARVENT.CFG in " + here + ".",
                    "Make one with  karvent --init,  or convert a DOS one with  karvent --from-dos."});
}

}  // namespace

ConfigLines parse_config_lines(std::string_view bytes) {
  MemorySource source(bytes);
  return read_lines_from(source);
}

void ConfigFile::open() {
  close();
  const std::string path = own_file_path("", kConfigFileName);
  const int fd = ::open(cp437_to_utf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) throw_no_config_file();
    throw_for_errno(errno, "read", path);
  }
  fd_ = fd;
  path_ = path;
}

ConfigLines ConfigFile::read_lines() {
  if (::lseek(fd_, 0, SEEK_SET) < 0) throw_for_errno(errno, "read", path_);
  FileSource source(fd_, path_);
  return read_lines_from(source);
}

void ConfigFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<Problem> ConfigChangeLock::take() {
  // Nothing a catalogue could run on.
  if (!exists(cp437_to_utf8(own_file_path("", kConfigFileName)))) return std::nullopt;
  return lock_.take(holder_);
}

}  // namespace karvent
