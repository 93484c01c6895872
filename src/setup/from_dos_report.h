// SPDX-License-Identifier: MIT
// What --from-dos prints, every line fitted to an 80-column terminal.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/shown_text.h"

namespace karvent {

constexpr std::size_t kReportColumns = 80;
// Before each line on standard error.
constexpr std::string_view kErrorPrefix = "karvent --from-dos: ";

// `line` (UTF-8) as lines of at most 80 columns: broken at blanks, each
// further line indented by four blanks; a word too long for a line is
// broken where the line ends.
std::vector<std::string> fitted_report_lines(std::string_view line);

// Writes the lines, each ended, `prefix` before each first line; the line
// is shown_text() first.
void print_fitted(std::ostream& out, std::string_view line, std::string_view prefix = "");

}  // namespace karvent
