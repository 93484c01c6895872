// SPDX-License-Identifier: MIT
// The " File #: " question that E and V ask on the prompt line.
#pragma once

#include <optional>
#include <string_view>

namespace karvent {

struct Program;

// E and V ask it on row 22, DU on row 2.
constexpr std::string_view kFileNumberPrompt = " File #: ";

// The refusal of V and DU for an entry whose status flag is "N".
constexpr std::string_view kFileInactive = "        The file is inactive....try another";

// " File #: " on the prompt line, asked again for a number outside 1 to 999;
// empty when the entry-number check refuses the reply: the caller then ends
// without a word.
std::optional<int> ask_file_number(Program& program);

}  // namespace karvent
