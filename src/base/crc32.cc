// SPDX-License-Identifier: MIT
#include "base/crc32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include "base/file_descriptor.h"

namespace karvent {
namespace {

constexpr std::array<std::uint32_t, 256> make_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = make_table();

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, std::string_view bytes) {
  std::uint32_t c = crc ^ 0xFFFFFFFFu;
  for (const char byte : bytes) c = kTable[(c ^ static_cast<unsigned char>(byte)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

TextSum text_sum(std::string_view bytes) { return {crc32_update(0, bytes), bytes.size()}; }

std::optional<TextSum> file_sum(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat info;
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  TextSum sum;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return sum;
    sum.crc = crc32_update(sum.crc, std::string_view(buffer, static_cast<size_t>(got)));
    sum.size += static_cast<std::uint64_t>(got);
  }
}

std::string to_text(const TextSum& sum) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(sum.crc));
  return std::string(crc) + " " + std::to_string(sum.size);
}

std::optional<TextSum> sum_from_text(std::string_view text) {
  const size_t blank = text.find(' ');
  if (blank != 8) return std::nullopt;
  TextSum sum;
  const auto crc = std::from_chars(text.data(), text.data() + 8, sum.crc, 16);
  const auto size = std::from_chars(text.data() + 9, text.data() + text.size(), sum.size);
  if (crc.ec != std::errc() || crc.ptr != text.data() + 8) return std::nullopt;
  if (size.ec != std::errc() || size.ptr != text.data() + text.size() || text.size() == 9) return std::nullopt;
  return sum;
}

}  // namespace karvent
