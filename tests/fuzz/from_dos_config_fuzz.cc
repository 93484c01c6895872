// SPDX-License-Identifier: MIT
// The configuration rewrite of --from-dos on any file: where the file has
// eleven lines, the line spans hold exactly the lines the catalogue reads,
// and replacing some lines changes those lines and not one other byte.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "catalogue/config_file.h"
#include "base/cp437.h"
#include "base/fatal_error.h"
#include "fuzz_check.h"
#include "setup/from_dos_config.h"

namespace karvent {
namespace {

// A line as the reader keeps it: NUL dropped, UTF-8 decoded.
std::string as_read(std::string_view bytes) {
  std::string text(bytes);
  std::erase(text, '\0');
  return is_valid_utf8(text) ? utf8_to_cp437(text) : text;
}

void check_spans(std::string_view bytes, const ConfigLines& lines, const ConfigLineSpans& spans) {
  std::size_t previous_end = 0;
  for (int k = 0; k < kConfigLineCount; ++k) {
    FUZZ_REQUIRE(spans[k].begin >= previous_end && spans[k].begin <= spans[k].end && spans[k].end <= bytes.size());
    FUZZ_REQUIRE(as_read(bytes.substr(spans[k].begin, spans[k].end - spans[k].begin)) == lines[k]);
    previous_end = spans[k].end;
  }
}

// Some lines, chosen by the input's first byte, get a text that holds no
// line end.
void check_rewrite(std::string_view bytes, const ConfigLines& lines, const ConfigLineSpans& spans) {
  FUZZ_REQUIRE(with_lines_replaced(bytes, {}) == bytes);
  const unsigned choice = bytes.empty() ? 0u : static_cast<unsigned char>(bytes[0]);
  std::map<int, std::string> new_lines;
  for (int k = 1; k <= kConfigLineCount; ++k) {
    if ((choice >> (k % 8)) & 1u) new_lines[k] = "new line " + std::to_string(k);
  }
  const std::string rewritten = with_lines_replaced(bytes, new_lines);
  const ConfigLines read_again = parse_config_lines(rewritten);
  const ConfigLineSpans new_spans = config_line_spans(rewritten);
  for (int k = 1; k <= kConfigLineCount; ++k) {
    const auto changed = new_lines.find(k);
    FUZZ_REQUIRE(read_again[k - 1] == (changed != new_lines.end() ? changed->second : lines[k - 1]));
  }
  // Between the lines and after the eleventh, every byte is as it was.
  for (int k = 0; k < kConfigLineCount; ++k) {
    const std::size_t old_next = k + 1 < kConfigLineCount ? spans[k + 1].begin : bytes.size();
    const std::size_t new_next = k + 1 < kConfigLineCount ? new_spans[k + 1].begin : rewritten.size();
    FUZZ_REQUIRE(bytes.substr(spans[k].end, old_next - spans[k].end) ==
                 std::string_view(rewritten).substr(new_spans[k].end, new_next - new_spans[k].end));
  }
  FUZZ_REQUIRE(bytes.substr(0, spans[0].begin) == std::string_view(rewritten).substr(0, new_spans[0].begin));
}

void check_command_lines(const ConfigLines& lines) {
  const ProgramFinder nothing_installed = [](std::string_view) { return false; };
  const ProgramFinder everything_installed = [](std::string_view) { return true; };
  for (int k = 0; k < 4; ++k) {
    // What is DOS with everything installed is DOS with nothing installed.
    if (names_dos_program(lines[k], everything_installed)) FUZZ_REQUIRE(names_dos_program(lines[k], nothing_installed));
  }
}

}  // namespace
}  // namespace karvent

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  karvent::ConfigLines lines;
  try {
    lines = karvent::parse_config_lines(bytes);
  } catch (const karvent::FatalError&) {
    return 0;
  }
  const karvent::ConfigLineSpans spans = karvent::config_line_spans(bytes);
  karvent::check_spans(bytes, lines, spans);
  karvent::check_rewrite(bytes, lines, spans);
  karvent::check_command_lines(lines);
  return 0;
}
