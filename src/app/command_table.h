// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string_view>

namespace karvent {

struct Program;

struct Command {
  std::string_view text;  // what the upper-cased reply must equal, whole
  void (*run)(Program&);
};

// The commands in the order the reply is compared with them: the seventeen
// of the command prompt, then F.
std::span<const Command> command_table();

}  // namespace karvent
