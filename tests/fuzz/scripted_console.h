// SPDX-License-Identifier: MIT
// A console that gives one typed line, then ends the input as a closed
// terminal does, and keeps what was printed (not the typed line itself, so
// that no typed text can pass for a message) for a target to look at.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/shell_runner.h"
#include "catalogue/console.h"

namespace karvent {

class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(std::string line) : line_(std::move(line)) {}

  void clear() override {}
  void locate(int, int) override {}
  void set_colour(int, int) override {}
  void reset_colours() override {}
  void print(std::string_view text) override { printed_ += text; }
  void print_utf8(std::string_view text) override { printed_ += text; }
  void end_line() override { printed_ += '\n'; }
  std::string read_typed_line() override { return read_line(); }
  std::string read_line() override {
    if (!line_) throw EndOfInput("the one scripted line was read already");
    std::string line = std::move(*line_);
    line_.reset();
    printed_ += '\n';  // Enter: the cursor goes to the next row
    return line;
  }

  const std::string& printed() const { return printed_; }

 private:
  std::optional<std::string> line_;
  std::string printed_;
};

// No prompt runs a shell command; one that tried would be a fault.
class RefusingShellRunner : public ShellRunner {
 public:
  int run(const std::string&) override { std::abort(); }
  int run_in(const std::string&, const std::string&) override { std::abort(); }
};

}  // namespace karvent
