// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "base/cp437.h"

namespace karvent {
namespace {

TEST(CodePage437, TypedUtf8IsOneCharacterEach) {
  EXPECT_EQ(utf8_to_cp437("caf\xc3\xa9"), "caf\x82");            // é
  EXPECT_EQ(utf8_to_cp437("\xe2\x96\x91"), "\xb0");              // ░
  EXPECT_EQ(utf8_to_cp437("\xe2\x82\xac"), "?");                 // € is not in the code page
  EXPECT_EQ(utf8_to_cp437("a\xff" "b"), "a?b");                  // a malformed byte
}

TEST(CodePage437, ScreenShowsGlyphsButNoControlByte) {
  EXPECT_EQ(cp437_to_screen(std::string("a\0b", 3), true), "a b");
  EXPECT_EQ(cp437_to_screen("\x01\x1b\x7f", true), "\xe2\x98\xba\xe2\x86\x90\xe2\x8c\x82");  // ☺←⌂
  EXPECT_EQ(cp437_to_screen("\x82\x1b", false), "??");
  EXPECT_EQ(cp437_to_screen("Plain text", false), "Plain text");
}

TEST(CodePage437, PathsAndCommandsKeepTheirAsciiBytes) {
  EXPECT_EQ(cp437_to_utf8("DEL  12\t"), "DEL  12\t");
  EXPECT_EQ(cp437_to_utf8("r\x82sum\x82"), "r\xc3\xa9sum\xc3\xa9");
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(one)), one) << byte;
  }
  EXPECT_TRUE(is_valid_utf8("caf\xc3\xa9"));
  EXPECT_FALSE(is_valid_utf8("caf\x82"));
}

}  // namespace
}  // namespace karvent
