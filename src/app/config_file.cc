/*
 * Turns the configuration file into its fixed set of lines. read_config_file gathers the bytes and
 * closes the descriptor, then parse_config_lines cuts them up without touching the file system.
 */
#include "app/config_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/fatal_error.h"
#include "screen/cp437.h"

namespace karvent {
namespace {

std::string as_code_page(const std::string& line) { return is_valid_utf8(line) ? utf8_to_cp437(line) : line; }

std::string read_whole_file(int fd) {
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal that arrives before any byte is read is no failure, so the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_for_errno(errno);
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

ConfigLines parse_config_lines(std::string_view bytes) {
  ConfigLines lines;
  size_t pos = 0;
  // An empty line counts: eleven bare carriage returns give eleven empty lines, while ten give
  // FatalError 62.
  for (auto& line : lines) {
    // A read that would start at the end of the file has no line to give.
    if (pos >= bytes.size()) throw FatalError(error_number::kReadPastEnd);
    std::string text;
    while (pos < bytes.size() && bytes[pos] != '\r') {
      if (bytes[pos] != '\0') text += bytes[pos];
      ++pos;
    }
    if (pos < bytes.size()) {
      ++pos;  // the carriage return
      if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
    line = as_code_page(text);
  }
  return lines;
}

ConfigLines read_config_file() {
  const int fd = ::open(std::string(kConfigFileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Mapped here because throw_for_errno would turn ENOENT into 76, a missing directory, instead
    // of 53.
    if (errno == ENOENT) throw FatalError(error_number::kFileNotFound);
    throw_for_errno(errno);
  }
  std::string bytes;
  try {
    bytes = read_whole_file(fd);
  } catch (...) {
    ::close(fd);
    // The read can throw, so the descriptor is closed on this way out too.
    throw;
  }
  ::close(fd);
  return parse_config_lines(bytes);
}

}  // namespace karvent
