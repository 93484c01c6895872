// SPDX-License-Identifier: MIT
#include "cmd/standard_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <streambuf>

namespace karvent::cmd {
namespace {

constexpr std::size_t kBufferSize = 4096;

bool write_all(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

// Writes to `fd` as each write comes, or once its buffer is full or flushed.
class OutputBuffer : public std::streambuf {
 public:
  OutputBuffer(int fd, bool buffered) : fd_(fd) {
    if (buffered) setp(buffer_, buffer_ + kBufferSize);
  }
  ~OutputBuffer() override { sync(); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    if (pbase() != nullptr) return std::streambuf::xsputn(bytes, count);
    return write_all(fd_, bytes, static_cast<std::size_t>(count)) ? count : 0;
  }
  int_type overflow(int_type c) override {
    if (!send_buffered()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    if (pbase() == nullptr) return write_all(fd_, &byte, 1) ? c : traits_type::eof();
    *pptr() = byte;
    pbump(1);
    return c;
  }
  int sync() override { return send_buffered() ? 0 : -1; }

 private:
  bool send_buffered() {
    if (pbase() == nullptr) return true;
    const bool sent = write_all(fd_, pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_, buffer_ + kBufferSize);
    return sent;
  }

  int fd_;
  char buffer_[kBufferSize];
};

class InputBuffer : public std::streambuf {
 public:
  explicit InputBuffer(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t got;
    do {
      got = ::read(fd_, buffer_, kBufferSize);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
  }

 private:
  int fd_;
  char buffer_[kBufferSize];
};

// `tied` is flushed before each use of the stream.
class OutputStream : public std::ostream {
 public:
  OutputStream(int fd, bool buffered, std::ostream* tied = nullptr) : std::ostream(nullptr), buffer_(fd, buffered) {
    rdbuf(&buffer_);
    tie(tied);
  }

 private:
  OutputBuffer buffer_;
};

class InputStream : public std::istream {
 public:
  InputStream(int fd, std::ostream* tied) : std::istream(nullptr), buffer_(fd) {
    rdbuf(&buffer_);
    tie(tied);
  }

 private:
  InputBuffer buffer_;
};

}  // namespace

std::ostream& standard_output() {
  static OutputStream output(STDOUT_FILENO, !::isatty(STDOUT_FILENO));
  return output;
}

std::ostream& standard_error() {
  static OutputStream error(STDERR_FILENO, false, &standard_output());
  return error;
}

std::istream& standard_input() {
  static InputStream input(STDIN_FILENO, &standard_output());
  return input;
}

}  // namespace karvent::cmd
