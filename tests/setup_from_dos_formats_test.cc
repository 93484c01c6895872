// SPDX-License-Identifier: MIT
// How --from-dos tells archives apart, which members it takes for texts,
// and how it fits its report to the terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "setup/from_dos_formats.h"
#include "setup/from_dos_report.h"
#include "setup/from_dos_zip.h"

namespace karvent {
namespace {

using namespace std::string_literals;

TEST(FromDosFormats, AnArchiveIsKnownByItsFirstBytesNotByItsName) {
  const std::pair<std::string, ArchiveFormat> cases[] = {
      {"PK\x03\x04\x14\0"s, ArchiveFormat::kZip},
      {"PK\x05\x06\0\0"s, ArchiveFormat::kZip},  // a zip archive of no member
      {"\x60\xea\x2f\0"s, ArchiveFormat::kArj},
      {"\x1f\x5e-lh0-\x05\0"s, ArchiveFormat::kLha},
      {"\x24\x11-lh5-"s, ArchiveFormat::kLha},
      {"\x24\x11-lz4-"s, ArchiveFormat::kLha},
      {"\x1a\x02NAME"s, ArchiveFormat::kArc},
      {"\x1a\x08NAME"s, ArchiveFormat::kArc},
      {"\x1a\x00"s, ArchiveFormat::kArc},  // an empty ARC archive
      {"ZOO 2.10 Archive.\x1a"s, ArchiveFormat::kZoo},
      {"\x1a\x7f"s, ArchiveFormat::kUnknown},
      {"\x1a"s, ArchiveFormat::kUnknown},
      {"PK"s, ArchiveFormat::kUnknown},
      {"\x24\x11-lhx"s, ArchiveFormat::kUnknown},
      {""s, ArchiveFormat::kUnknown},
      {"Cr\x88pes\r\n"s, ArchiveFormat::kUnknown},
  };
  for (const auto& [bytes, format] : cases) {
    EXPECT_EQ(format_name(format_of_bytes(bytes)), format_name(format)) << testing::PrintToString(bytes);
  }
}

TEST(FromDosFormats, EachFormatHasItsToolAndAMissingOneNamesItsPackage) {
  const auto only = [](std::string tool) { return [tool](std::string_view name) { return name == tool; }; };
  EXPECT_EQ(extractor_for(ArchiveFormat::kArj, "a.arj", "out", only("arj"))->program, "arj");
  EXPECT_EQ(extractor_for(ArchiveFormat::kArj, "a.arj", "out", only("7zz"))->program, "7zz");
  EXPECT_EQ(extractor_for(ArchiveFormat::kLha, "a.lzh", "out", only("lha"))->program, "lha");
  EXPECT_EQ(extractor_for(ArchiveFormat::kLha, "a.lzh", "out", only("7zz"))->program, "7zz");
  EXPECT_EQ(extractor_for(ArchiveFormat::kArc, "a.arc", "out", only("nomarch"))->program, "nomarch");
  EXPECT_FALSE(extractor_for(ArchiveFormat::kArc, "a.arc", "out", only("7zz")));
  EXPECT_FALSE(extractor_for(ArchiveFormat::kZoo, "a.zoo", "out", only("7zz")));
  EXPECT_EQ(missing_tool_advice(ArchiveFormat::kArj),
            "Install 7zip (sudo apt-get install 7zip), then run karvent --from-dos again.");
  EXPECT_EQ(missing_tool_advice(ArchiveFormat::kArc),
            "Install nomarch (sudo apt-get install nomarch), then run karvent --from-dos again.");
}

TEST(FromDosFormats, OnlyAnEntryNumberWithoutFolderOrLeadingZeroNamesAText) {
  for (const std::string name : {"1", "12", "999", "100"}) EXPECT_TRUE(is_entry_member_name(name)) << name;
  for (const std::string name :
       {"", "0", "013", "1000", "./13", "../13", "/13", "13/", "old/13", "12.TXT", " 12", "1e2", "\xd9\xa1"}) {
    EXPECT_FALSE(is_entry_member_name(name)) << name;
  }
}

TEST(FromDosReport, ALongLineGoesOnIndentedAndNoLineIsWiderThanEightyColumns) {
  EXPECT_EQ(fitted_report_lines("short"), std::vector<std::string>{"short"});
  const std::string eighty(80, 'x');
  EXPECT_EQ(fitted_report_lines(eighty), std::vector<std::string>{eighty});
  EXPECT_EQ(fitted_report_lines(std::string(75, 'a') + " bbbbbb cc"),
            (std::vector<std::string>{std::string(75, 'a'), "    bbbbbb cc"}));
  // A word too long for any line is broken where the line ends.
  EXPECT_EQ(fitted_report_lines(std::string(100, 'p')),
            (std::vector<std::string>{std::string(80, 'p'), "    " + std::string(20, 'p')}));
  // Columns are characters, not bytes: 80 accented letters fit.
  std::string accented;
  for (int k = 0; k < 80; ++k) accented += "\xc3\xa9";
  EXPECT_EQ(fitted_report_lines(accented).size(), 1u);
}

// A name from an archive or a line of the configuration may hold anything;
// on the terminal it shows as text, never as a control.
TEST(FromDosReport, EveryControlCharacterIsShownEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"notes/KARDATA.ZIP", "notes/KARDATA.ZIP"},
      {"C:\\KARVENT\\", "C:\\KARVENT\\"},
      {"\x1b[?25l", "\\x1b[?25l"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"del\x7f", "del\\x7f"},
      {"Cr\xc3\xaapes \xe2\x82\xac", "Cr\xc3\xaapes \xe2\x82\xac"},  // UTF-8 letters stay
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},                     // a C1 control, as UTF-8
      {"Cr\x88pes", "Cr\\x88pes"},          // no UTF-8 at all
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(shown_text(text), shown) << testing::PrintToString(text);
  std::ostringstream out;
  print_fitted(out, "left alone: \x1b]0;title\x07");
  EXPECT_EQ(out.str(), "left alone: \\x1b]0;title\\x07\n");
}

}  // namespace
}  // namespace karvent
