// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cmd/builtins.h"
#include "cmd/standard_streams.h"

namespace karvent::cmd {

class Interpreter {
 public:
  Interpreter(Output& out, Output& err);
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs one command line: a built-in; a plain program with its arguments,
  // started directly as sh would start it; or else the text unchanged by
  // /bin/sh. Returns its exit status.
  int run_line(std::string_view line);
  // The same for a line that nothing follows (karvent-cmd /C): the program,
  // or /bin/sh, replaces this process.
  int run_last_line(std::string_view line);

  // Reads and runs lines, each after a prompt naming the working
  // directory, until EXIT or the end of `in`. Returns the status of the
  // last line run.
  int run_session(LineInput& in);

  bool exit_requested() const { return session_.exit_requested; }

 private:
  int hand_to_shell(std::string_view text);

  Session session_;
  bool nothing_follows_ = false;  // the line being run is the last
};

// Becomes the program that `line` names, where the line is a plain program
// and its arguments (no built-in, nothing for sh to do but start it) and
// nothing follows it (karvent-cmd /C), before the interpreter or any stream
// is made: making them would cost the program's start as much again as
// all else karvent-cmd does before it. Returns nullopt where the line is
// not such a program or only sh can tell how to start it (the interpreter
// runs it then), or the status of a program that could not be started,
// its message written on standard_error().
std::optional<int> become_program(std::string_view line);

// The prompt: the working directory followed by "> ".
std::string prompt_text();

}  // namespace karvent::cmd
