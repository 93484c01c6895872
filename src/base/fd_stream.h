// SPDX-License-Identifier: MIT
// An output stream onto a file descriptor (standard output or standard
// error) for the options that print. The catalogue keeps <iostream> out:
// its static set-up would cost every start of the program about as much as
// reading the configuration and the index together.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <streambuf>

namespace karvent {

class FdStreambuf : public std::streambuf {
 public:
  explicit FdStreambuf(int fd) : fd_(fd) {}

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    std::streamsize sent = 0;
    while (sent < count) {
      const ssize_t n = ::write(fd_, text + sent, static_cast<size_t>(count - sent));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      sent += n;
    }
    return sent;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
  }

 private:
  int fd_;
};

// The stream and its buffer together.
class FdStream : public std::ostream {
 public:
  explicit FdStream(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

 private:
  FdStreambuf buffer_;
};

}  // namespace karvent
