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

// Eight tables, so that eight bytes are taken at a time ("slicing by
// eight"): a version kept is checked as it is read out, and compared with
// the newest one by its sum, and texts run to hundreds of KiB.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Entry n of table t is what the byte n contributes once t further zero bytes have followed it,
// which lets crc32_update look up eight bytes independently.
constexpr Tables make_tables() {
  Tables tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // One round for each bit, lowest first, with the polynomial in its bit-reversed form.
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  // A separate loop, because each step may look up any entry of table 0, which must be complete by
  // then.
  for (std::uint32_t n = 0; n < 256; ++n) {
    for (size_t t = 1; t < tables.size(); ++t)
      tables[t][n] = (tables[t - 1][n] >> 8) ^ tables[0][tables[t - 1][n] & 0xFFu];
  }
  return tables;
}

constexpr Tables kTables = make_tables();

std::uint32_t byte_at(std::string_view bytes, size_t at) { return static_cast<unsigned char>(bytes[at]); }

}  // namespace

// Takes and gives a finished checksum: the first XOR undoes the last one of the call before. Start
// with 0 and pass the pieces in order; the result is that of the whole text, and an empty piece
// changes nothing.
std::uint32_t crc32_update(std::uint32_t crc, std::string_view bytes) {
  std::uint32_t c = crc ^ 0xFFFFFFFFu;
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    // Put together by shifts, so the result does not depend on the machine's byte order.
    const std::uint32_t low = c ^ (byte_at(bytes, at) | byte_at(bytes, at + 1) << 8 | byte_at(bytes, at + 2) << 16 |
                                   byte_at(bytes, at + 3) << 24);
    const std::uint32_t high = byte_at(bytes, at + 4) | byte_at(bytes, at + 5) << 8 | byte_at(bytes, at + 6) << 16 |
                               byte_at(bytes, at + 7) << 24;
    // The first byte has seven more behind it in the block and so uses table 7; the last uses
    // table 0.
    c = kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^ kTables[5][(low >> 16) & 0xFFu] ^
        kTables[4][low >> 24] ^ kTables[3][high & 0xFFu] ^ kTables[2][(high >> 8) & 0xFFu] ^
        kTables[1][(high >> 16) & 0xFFu] ^ kTables[0][high >> 24];
  }
  for (; at < bytes.size(); ++at) c = kTables[0][(c ^ byte_at(bytes, at)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

TextSum text_sum(std::string_view bytes) { return {crc32_update(0, bytes), bytes.size()}; }

std::optional<TextSum> file_sum(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the check for a plain
  // file can only come afterwards, on the open descriptor.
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
  // The leading zeros matter: sum_from_text expects the blank at index 8.
  std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(sum.crc));
  return std::string(crc) + " " + std::to_string(sum.size);
}

std::optional<TextSum> sum_from_text(std::string_view text) {
  const size_t blank = text.find(' ');
  // Also ensures that the eight digits and the blank are there before the pointers below are
  // formed.
  if (blank != 8) return std::nullopt;
  TextSum sum;
  const auto crc = std::from_chars(text.data(), text.data() + 8, sum.crc, 16);
  const auto size = std::from_chars(text.data() + 9, text.data() + text.size(), sum.size);
  // from_chars stops at the first character that is no digit, so the end must be checked as well:
  // "12x" would otherwise pass as 12.
  if (crc.ec != std::errc() || crc.ptr != text.data() + 8) return std::nullopt;
  if (size.ec != std::errc() || size.ptr != text.data() + text.size() || text.size() == 9) return std::nullopt;
  return sum;
}

}  // namespace karvent
