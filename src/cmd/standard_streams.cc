// SPDX-License-Identifier: MIT
#include "cmd/standard_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/files.h"

namespace karvent::cmd {

Output::Output(int fd, bool buffered, Output* tied)
    : fd_(fd), tied_(tied), buffer_(buffered ? std::make_unique_for_overwrite<char[]>(kBufferSize) : nullptr) {}

Output& Output::operator<<(std::string_view text) {
  if (failed_) return *this;
  if (tied_ != nullptr) tied_->flush();
  if (buffer_ == nullptr) {
    send(text);
    return *this;
  }
  // Held bytes go out first, so order is kept even when a large text bypasses the buffer. With
  // 4000 held, 96 more fit exactly and stay; 200 more flush the 4000, leaving 200 held.
  if (held_ + text.size() > kBufferSize) flush();
  if (text.size() >= kBufferSize) {
    send(text);
  } else {
    std::memcpy(buffer_.get() + held_, text.data(), text.size());
    held_ += text.size();
  }
  return *this;
}

bool Output::flush() {
  if (held_ > 0 && !failed_) send({buffer_.get(), held_});
  // Reset even after a failure: the bytes are dropped, so the destructor does not try them again.
  // Unbuffered, held_ stays 0 and the null buffer is never used.
  held_ = 0;
  return !failed_;
}

void Output::send(std::string_view bytes) {
  if (!failed_ && !write_all(fd_, bytes)) failed_ = true;
}

LineInput::LineInput(int fd, Output* tied)
    : fd_(fd), tied_(tied), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

bool LineInput::read_line(std::string& line) {
  if (tied_ != nullptr) tied_->flush();
  line.clear();
  if (ended_) return false;
  for (;;) {
    // A line may span several fills, so `line` keeps growing. For "ab\ncd" the calls give "ab",
    // then "cd" with true although the input ended, then false.
    if (next_ == end_ && !fill()) return !line.empty();
    const char* const start = buffer_.get() + next_;
    const std::size_t available = end_ - next_;
    const void* const line_end = std::memchr(start, '\n', available);
    const std::size_t taken = line_end != nullptr ? static_cast<const char*>(line_end) - start : available;
    line.append(start, taken);
    next_ += taken;
    if (line_end != nullptr) {
      // Steps over the line end; what follows it stays buffered for the next call.
      ++next_;
      return true;
    }
  }
}

// Once the input has ended it stays ended, as a stream's does: a terminal
// is not read again after Ctrl+D.
bool LineInput::fill() {
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.get(), kBufferSize);
  } while (got < 0 && errno == EINTR);
  next_ = 0;
  end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
  // A failed read other than EINTR counts as the end too.
  ended_ = got <= 0;
  return !ended_;
}

Output& standard_output() {
  static Output output(STDOUT_FILENO, !::isatty(STDOUT_FILENO));
  return output;
}

Output& standard_error() {
  // Calling standard_output() here completes it first, so it is destroyed after this object and
  // tied_ stays valid.
  static Output error(STDERR_FILENO, false, &standard_output());
  return error;
}

LineInput& standard_input() {
  static LineInput input(STDIN_FILENO, &standard_output());
  return input;
}

}  // namespace karvent::cmd
