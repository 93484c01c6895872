// SPDX-License-Identifier: MIT
// The CRC-32 zip keeps of each member: texts are told equal to members, and
// versions checked as they are read out, by it.
#include "base/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace karvent {
namespace {

// The sum byte by byte, as the format defines it.
std::uint32_t crc_bit_by_bit(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    c ^= static_cast<unsigned char>(byte);
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32_update(0, ""), 0u);
  EXPECT_EQ(crc32_update(0, "123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32_update(0, "The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

// Eight bytes at a time, from any place and of any length, in pieces of any
// size: the same sum as bit by bit.
TEST(Crc32, AnyLengthAnyPlaceAnyPieces) {
  std::string bytes;
  for (int k = 0; k < 300; ++k) bytes += static_cast<char>((k * 131 + 7) & 0xFF);
  for (size_t first = 0; first < 9; ++first) {
    for (size_t length = 0; first + length <= bytes.size(); length += 1 + length / 8) {
      const std::string_view text = std::string_view(bytes).substr(first, length);
      const std::uint32_t expected = crc_bit_by_bit(text);
      ASSERT_EQ(crc32_update(0, text), expected) << first << " " << length;
      const size_t cut = length / 3;
      ASSERT_EQ(crc32_update(crc32_update(0, text.substr(0, cut)), text.substr(cut)), expected) << first << " " << length;
    }
  }
}

}  // namespace
}  // namespace karvent
