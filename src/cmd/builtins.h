// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "cmd/standard_streams.h"
#include "cmd/words.h"

namespace karvent::cmd {

// What a built-in may use of the interpreter that runs it.
struct Session {
  Output& out;
  Output& err;
  std::function<int(std::string_view)> run_command;  // a whole line, built-in or shell
  std::function<int(std::string_view)> hand_to_shell;
  bool exit_requested = false;
};

struct SplitLine {
  std::string_view text;    // from the command name on
  std::vector<Word> words;  // words[0] is the command name
};

// A built-in never hands its words to a shell: a name is only ever a name.
// It returns 0 when it worked and 1 when it failed (EXIT returns the status
// it is given).
using Builtin = int (*)(Session&, const SplitLine&);

// The built-in named `name` (in any case), or nullptr.
Builtin find_builtin(std::string_view name);

}  // namespace karvent::cmd
