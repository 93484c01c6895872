// SPDX-License-Identifier: MIT
// A shell runner for tests: records every command text, and can act out what
// the real interpreter would do (an editor appending a line, say) and how
// each text ended.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/shell_runner.h"

namespace karvent {

class RecordingShellRunner : public ShellRunner {
 public:
  int run(const std::string& text) override {
    commands.push_back(text);
    if (effect) effect(text);
    return status ? status(text) : 0;
  }

  std::vector<std::string> commands;
  std::function<void(const std::string&)> effect;
  // The exit status of a text; every text works when it is not set.
  std::function<int(const std::string&)> status;
};

}  // namespace karvent
