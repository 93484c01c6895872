// A shell runner for tests: records every command text, and can act out what
// the real interpreter would do (an editor appending a line, say).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/shell_runner.h"

namespace karvent {

class RecordingShellRunner : public ShellRunner {
 public:
  void run(const std::string& text) override {
    commands.push_back(text);
    if (effect) effect(text);
  }

  std::vector<std::string> commands;
  std::function<void(const std::string&)> effect;
};

}  // namespace karvent
