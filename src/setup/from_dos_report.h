// SPDX-License-Identifier: MIT
// What --from-dos prints, every line fitted to an 80-column terminal.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace karvent {

constexpr std::size_t kReportColumns = 80;
// Before each line on standard error.
constexpr std::string_view kErrorPrefix = "karvent --from-dos: ";

// What the report shows of a name, path or line: every byte that is not
// part of a printable UTF-8 character escaped (\n, \t, \r, else \xNN), so
// that nothing a file or an archive holds reaches the terminal as a
// control.
std::string shown_text(std::string_view text);

// `line` (UTF-8) as lines of at most 80 columns: broken at blanks, each
// further line indented by four blanks; a word too long for a line is
// broken where the line ends.
std::vector<std::string> fitted_report_lines(std::string_view line);

// Writes the lines, each ended, `prefix` before each first line; the line
// is shown_text() first.
void print_fitted(std::ostream& out, std::string_view line, std::string_view prefix = "");

}  // namespace karvent
