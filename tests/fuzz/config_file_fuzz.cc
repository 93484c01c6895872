// SPDX-License-Identifier: MIT
// The configuration reader on any file contents: it gives eleven lines or
// error 62 (or 14 for a line no configuration holds), and the lines it gives
// are the file's, nothing lost or added.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/config_file.h"
#include "base/cp437.h"
#include "base/fatal_error.h"
#include "fuzz_check.h"

using namespace std::string_literals;

namespace karvent {
namespace {

bool holds(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

void check_lines(std::string_view bytes, const ConfigLines& lines) {
  const bool any_carriage_return = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return holds(line, '\r');
  });
  for (const std::string& line : lines) {
    FUZZ_REQUIRE(!holds(line, '\0'));
    FUZZ_REQUIRE(line.size() <= bytes.size());
  }
  // Whatever follows the eleventh line is never read.
  FUZZ_REQUIRE(parse_config_lines(std::string(bytes) + "\rtwelfth\r\n\0\xff"s) == lines);
  // A carriage return inside a line can only come from a UTF-8 glyph of the
  // code page; without one, the lines written back as UTF-8 with CR LF ends
  // read back the same.
  if (any_carriage_return) return;
  std::string rewritten;
  for (const std::string& line : lines) rewritten += cp437_to_utf8(line) + "\r\n";
  FUZZ_REQUIRE(parse_config_lines(rewritten) == lines);
}

// For a file of ASCII bytes the lines are the file itself: with each CR LF
// taken as one line end and the NUL bytes taken out, the lines joined by
// their ends are where the file starts.
void check_nothing_lost(std::string_view bytes, const ConfigLines& lines) {
  if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) return;
  std::string with_single_ends;
  for (size_t pos = 0; pos < bytes.size(); ++pos) {
    with_single_ends += bytes[pos];
    if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
  }
  std::erase(with_single_ends, '\0');
  std::string joined;
  for (const std::string& line : lines) joined += line + '\r';
  joined.pop_back();  // the eleventh line may end with the file
  FUZZ_REQUIRE(std::string_view(with_single_ends).starts_with(joined));
  FUZZ_REQUIRE(with_single_ends.size() == joined.size() || with_single_ends[joined.size()] == '\r');
}

}  // namespace
}  // namespace karvent

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto line_ends = std::count(bytes.begin(), bytes.end(), '\r');
  karvent::ConfigLines lines;
  try {
    lines = karvent::parse_config_lines(bytes);
  } catch (const karvent::FatalError& error) {
    // Only a line longer than any configuration holds is refused as such.
    if (error.number() == karvent::error_number::kNoRoomForText) {
      FUZZ_REQUIRE(size > karvent::kLongestConfigLine);
      return 0;
    }
    FUZZ_REQUIRE(error.number() == karvent::error_number::kReadPastEnd);
    FUZZ_REQUIRE(line_ends < karvent::kConfigLineCount);
    FUZZ_REQUIRE(!error.advice().empty());
    return 0;
  }
  FUZZ_REQUIRE(line_ends >= karvent::kConfigLineCount - 1);
  karvent::check_lines(bytes, lines);
  karvent::check_nothing_lost(bytes, lines);
  return 0;
}
