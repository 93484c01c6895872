// SPDX-License-Identifier: MIT
// karvent-cmd's standard input, output and error: bytes to and from a file
// descriptor, with no C++ stream behind them. Linked in, the streams bring
// the whole locale with them, some 2,600 pointers of facets and their
// tables that the start of a static program must relocate and so write
// page by page, which cost every program karvent-cmd hands on a third more
// than the least any go-between costs; a line that is a plain program
// touches none of this, and each is made when it is first used.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace karvent::cmd {

// Writes to a descriptor as each text comes, or, buffered, once its buffer
// is full or flushed and at the latest when it is destroyed. A write that
// failed (a full disk, a closed pipe) fails what comes after as well, and
// flush() says so.
class Output {
 public:
  // `tied` is flushed before each write here, so that a message comes after
  // the output written before it.
  Output(int fd, bool buffered, Output* tied = nullptr);
  ~Output() { flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  Output& operator<<(std::string_view text);
  // Exactly a char: a number is never taken for one.
  template <std::same_as<char> Char>
  Output& operator<<(Char byte) {
    return *this << std::string_view(&byte, 1);
  }
  // True while every write has gone out.
  bool flush();
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kBufferSize = 4096;
  void send(std::string_view bytes);

  int fd_;
  Output* tied_;
  bool failed_ = false;
  // Taken when the object is made, not kept in the program's image: there
  // its pages would part the C library's own data that every start writes,
  // and cost a page fault more at each.
  std::unique_ptr<char[]> buffer_;  // none: unbuffered
  std::size_t held_ = 0;
};

// Reads a descriptor line by line.
class LineInput {
 public:
  // `tied` is flushed before each line is read, so that a prompt is seen
  // before its reply is waited for.
  LineInput(int fd, Output* tied);
  LineInput(const LineInput&) = delete;
  LineInput& operator=(const LineInput&) = delete;

  // The next line, without its line end, into `line`; a last line without
  // one counts. False at the end of the input (or a read that failed).
  bool read_line(std::string& line);

 private:
  static constexpr std::size_t kBufferSize = 4096;
  bool fill();

  int fd_;
  Output* tied_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  std::unique_ptr<char[]> buffer_;  // as Output's
};

// Buffered, but for a terminal, as the C library's standard output is.
Output& standard_output();
// Unbuffered, and tied to standard_output().
Output& standard_error();
// Tied to standard_output().
LineInput& standard_input();

}  // namespace karvent::cmd
