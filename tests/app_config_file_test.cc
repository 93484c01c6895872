// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

#include "catalogue/config_file.h"
#include "base/fatal_error.h"
#include "support/fatal_error_number.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

// Checks parse_config_lines on bytes built in memory, and ConfigFile on a real file in a temporary
// directory. The cases fix what ends a line, which bytes are converted and which fatal error
// number comes out. This helper builds the shortest complete file, its lines numbered so that a
// shifted index shows.
std::string eleven_lines(const std::string& line_end) {
  std::string bytes;
  for (int k = 1; k <= 11; ++k) bytes += "line" + std::to_string(k) + line_end;
  return bytes;
}

int error_number_of(const std::string& bytes) {
  return fatal_error_number([&] { parse_config_lines(bytes); });
}

TEST(ConfigFile, CarriageReturnEndsALineWithOrWithoutItsLineFeed) {
  for (const std::string line_end : {"\r\n", "\r"}) {
    const ConfigLines lines = parse_config_lines(eleven_lines(line_end));
    EXPECT_EQ(lines[0], "line1");
    EXPECT_EQ(lines[10], "line11");
  }
}

TEST(ConfigFile, KeepsLinesExactlyAsReadButDropsNul) {
  // The s suffix keeps the bytes after the first NUL, where a plain literal would be cut short. Of
  // the eight carriage returns in a row, one ends x and seven make empty lines, so the last text
  // lands at index 10; the twelfth line is ignored.
  const ConfigLines lines =
      parse_config_lines("  vi  \r\nless\nmore\r\0x\0\r\r\r\r\r\r\r\rlast without end\r\ntwelfth\r\n"s);
  EXPECT_EQ(lines[0], "  vi  ");           // blanks kept at both ends
  EXPECT_EQ(lines[1], "less\nmore");       // a lone line feed stays in the line
  EXPECT_EQ(lines[2], "x");                // NUL dropped
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[10], "last without end");
}

TEST(ConfigFile, TheEndOfTheFileEndsTheEleventhLine) {
  std::string bytes = eleven_lines("\r\n");
  bytes.erase(bytes.size() - 2);
  EXPECT_EQ(parse_config_lines(bytes)[10], "line11");
}

TEST(ConfigFile, FewerThanElevenLinesIsError62) {
  std::string ten_lines;
  for (int k = 1; k <= 10; ++k) ten_lines += "x\r\n";
  EXPECT_EQ(error_number_of(ten_lines), 62);
  EXPECT_EQ(error_number_of(eleven_lines("\n")), 62);  // line feeds alone make one line
  EXPECT_EQ(error_number_of(""), 62);
}

TEST(ConfigFile, Utf8LinesBecomeCodePage437AndOtherBytesStay) {
  std::string bytes = "caf\xc3\xa9\r\n"  // UTF-8 é
                      "caf\x82\r\n";      // already code page 437 é
  // Nine empty lines make up the eleven, without which the parse ends in error 62.
  for (int k = 3; k <= 11; ++k) bytes += "\r\n";
  const ConfigLines lines = parse_config_lines(bytes);
  EXPECT_EQ(lines[0], "caf\x82");
  EXPECT_EQ(lines[1], "caf\x82");
}

TEST(ConfigFile, AMissingFileIsError53) {
  TempDir dir;
  dir.enter();
  ConfigFile config;
  EXPECT_EQ(fatal_error_number([&] { config.open(); }), 53);
  EXPECT_FALSE(config.is_open());
  write_file("KARVENT.CFG", eleven_lines("\r\n"));
  // The same object is used again: a failed open must not spoil a later one.
  config.open();
  EXPECT_EQ(config.read_lines()[6], "line7");
}

}  // namespace
}  // namespace karvent
