// SPDX-License-Identifier: MIT
// Texts fitted to a row, so that nothing the catalogue adds to its screen
// ever wraps over the row below. A path is what grows without bound, and its
// end is what tells one from another, so a path is shortened from the front.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace karvent {

// `text` as it fits in `room` columns: whole, or "..." and its end.
std::string fitted_to(std::string_view text, size_t room);

// `line` as it fits in `room` columns: whole; else with its longest path (a
// word holding "/") shortened from the front, as far as a few characters of
// its end; else, where that is not enough, cut at `room`.
std::string fitted_line(std::string_view line, size_t room);

}  // namespace karvent
