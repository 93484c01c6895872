// KARVENT.CFG: eleven lines in the working directory, kept exactly as read.
//
//   1 editor command     2 viewer command     3 extract command
//   4 store command      5, 6 not used        7 to 11 data directories 1 to 5
//
// A line ends at a carriage return (a line feed right after it goes with
// it); a lone line feed stays in the line; NUL bytes are dropped; the end of
// the file ends the last line. The lines are read one at a time and no
// more than eleven are taken, so a file that never ends (a link to
// /dev/zero) costs no more than its first eleven lines.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/own_files.h"

namespace karvent {

constexpr int kConfigLineCount = 11;
// No configuration line comes near this; a longer one is not a configuration.
constexpr std::size_t kLongestConfigLine = 65536;

using ConfigLines = std::array<std::string, kConfigLineCount>;

// The configuration that ships: tools found on a usual Linux machine, which
// the shell expands each time a command runs, and the five data directories
// of a new catalogue.
constexpr std::array<std::string_view, kConfigLineCount> kDefaultConfigLines = {
    "${VISUAL:-${EDITOR:-vi}}", "${PAGER:-less}", "unzip -o -qq", "zip -q", "", "",
    "notes/",                   "recipes/",       "work/",        "letters/", "attic/"};

// The eleven lines of the file's bytes, each turned into code page 437 (a
// line of valid UTF-8 is decoded, any other is taken as code page 437
// already). Fewer than eleven lines throw FatalError 62, a line of more
// than kLongestConfigLine bytes FatalError 14, each with its advice.
ConfigLines parse_config_lines(std::string_view bytes);

// Reads KARVENT.CFG (in any case) from the working directory; a missing
// file throws FatalError 53.
ConfigLines read_config_file();

}  // namespace karvent
