// SPDX-License-Identifier: MIT
// What is printed of a name, a path or a line of a text on a terminal or
// in a report: every byte that is not part of a printable UTF-8 character
// escaped (\n, \t, \r, else \xNN), so that nothing a file or an archive
// holds reaches the terminal as a control.
#pragma once

#include <string>
#include <string_view>

namespace karvent {

std::string shown_text(std::string_view text);

}  // namespace karvent
