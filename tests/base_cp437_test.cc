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

// For descriptions: the nearest a letter has in the code page, else "?".
TEST(CodePage437, ALetterItLacksBecomesItsNearest) {
  const struct {
    const char* typed;
    const char* kept;
    bool changed;
  } cases[] = {
      {"l\342\200\231\303\251t\303\251", "l'\202t\202", true},  // ’ and é, which it has
      {"a \342\200\223 b \342\200\224 c", "a - b - c", true},   // – and —
      {"\342\200\234quoted\342\200\235\342\200\246", "\"quoted\"...", true},
      {"\305\223uvre \305\222", "oeuvre OE", true},                                     // œ Œ
      {"5 \342\202\254", "5 EUR", true},                                                // €
      {"\303\200 \303\212 \303\225 \305\201\303\263d\305\272", "A E O L\242dz", true},  // À Ê Õ Łódź
      {"e\314\201", "e", true},                             // a combining accent: the letter stays
      {"\357\274\241\357\274\221", "A1", true},             // full-width A and 1
      {"\320\237 \346\227\245", "? ?", true},               // Cyrillic, an ideograph
      {"a\377b", "a?b", true},                              // a malformed byte
      {"Caf\303\251 \342\226\221", "Caf\202 \260", false},  // é and ░: the code page's own
      {"plain", "plain", false},
  };
  for (const auto& c : cases) {
    bool changed = !c.changed;
    EXPECT_EQ(utf8_to_cp437_nearest(c.typed, changed), c.kept) << c.typed;
    EXPECT_EQ(changed, c.changed) << c.typed;
    EXPECT_EQ(holds_only_cp437(c.typed), !c.changed) << c.typed;
  }
}

}  // namespace
}  // namespace karvent
