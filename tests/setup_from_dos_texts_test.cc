// SPDX-License-Identifier: MIT
// Entry texts written under DOS, on their way from code page 437 to UTF-8.
#include "setup/from_dos_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"

namespace karvent {
namespace {

using namespace std::string_literals;

TEST(FromDosTexts, OnlyATextThatIsNotUtf8AlreadyIsConverted) {
  const std::pair<std::string, TextKind> cases[] = {
      {"", TextKind::kUtf8},
      {"plain ASCII\r\n\t\x1a", TextKind::kUtf8},
      {"caf\xc3\xa9\r\n", TextKind::kUtf8},
      {"Cr\x88pes\r\n", TextKind::kCodePage},
      {"\xc3", TextKind::kCodePage},         // a UTF-8 sequence cut short
      {"\xe9t\xe9", TextKind::kCodePage},    // Latin-1 bytes, read as code page 437
      {"Cr\x88pes\0"s, TextKind::kNotText},  // a zero byte: no text
      {"\0"s, TextKind::kNotText},
  };
  for (const auto& [bytes, kind] : cases) EXPECT_EQ(kind_of_text(bytes), kind) << testing::PrintToString(bytes);
}

// The quick look at long runs of ASCII must judge every sequence as the
// catalogue's own decoder does, wherever in a run of eight it stands.
TEST(FromDosTexts, TextsAreJudgedUtf8ExactlyAsTheCatalogueDecodesThem) {
  const std::string sequences[] = {
      "\xc3\xa9",
      "\xc0\x80",
      "\xc1\xbf",
      "\xe0\x80\x80",
      "\xe0\xa0\x80",
      "\xed\x9f\xbf",
      "\xed\xa0\x80",
      "\xef\xbf\xbf",
      "\xf0\x8f\xbf\xbf",
      "\xf0\x9f\x98\x80",
      "\xf4\x8f\xbf\xbf",
      "\xf4\x90\x80\x80",
      "\xf5\x80\x80\x80",
      "\x80",
      "\xc3",
      "\xe2\x82",
      "\xff",
  };
  for (const std::string& sequence : sequences) {
    for (std::size_t before = 0; before < 10; ++before) {
      for (const std::size_t after : {0, 1, 9}) {
        const std::string text = std::string(before, 'a') + sequence + std::string(after, 'b');
        EXPECT_EQ(kind_of_text(text) == TextKind::kUtf8, is_valid_utf8(text)) << testing::PrintToString(text);
      }
    }
  }
}

TEST(FromDosTexts, OnlyTheUpperHalfChangesAndEachByteComesBackFromItsCharacter) {
  EXPECT_EQ(utf8_of_code_page_text("Cr\x88pes \x85 la cr\x8a me\r\n\tfin\x1a"),
            "Cr\xc3\xaapes \xc3\xa0 la cr\xc3\xa8 me\r\n\tfin\x1a");
  EXPECT_EQ(utf8_of_code_page_text("\xc4\xcd\xb3\xdb"), "\xe2\x94\x80\xe2\x95\x90\xe2\x94\x82\xe2\x96\x88");  // ─═│█

  std::string every_byte;
  for (int byte = 1; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  const std::string converted = utf8_of_code_page_text(every_byte);
  EXPECT_TRUE(is_valid_utf8(converted));
  EXPECT_EQ(converted.substr(0, 0x7F), every_byte.substr(0, 0x7F)) << "a byte below 0x80 changed";
  EXPECT_EQ(utf8_to_cp437(converted), every_byte);
}

}  // namespace
}  // namespace karvent
