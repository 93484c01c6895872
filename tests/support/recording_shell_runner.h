// SPDX-License-Identifier: MIT
// A shell runner for tests: records every command text, and can act out what
// the real interpreter would do (an editor appending a line, say) and how
// each text ended.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalogue/shell_runner.h"

namespace karvent {

class RecordingShellRunner : public ShellRunner {
 public:
  int run(const std::string& text) override { return run_in("", text); }
  int run_in(const std::string& directory, const std::string& text) override {
    commands.push_back(text);
    directories.push_back(directory);
    if (!directory.empty() && effect_in) return effect_in(directory, text);
    if (effect) effect(text);
    return status ? status(text) : 0;
  }

  std::vector<std::string> commands;
  // The working directory each of them ran in, beside it; empty for the catalogue's.
  std::vector<std::string> directories;
  std::function<void(const std::string&)> effect;
  // The exit status of a text; every text works when it is not set.
  std::function<int(const std::string&)> status;
  // What a text run in another directory does, and its exit status, where
  // it is set; otherwise such a text acts as `effect` and `status` say.
  std::function<int(const std::string&, const std::string&)> effect_in;
};

}  // namespace karvent
