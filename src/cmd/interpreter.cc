// SPDX-License-Identifier: MIT
#include "cmd/interpreter.h"

#include <unistd.h>

#include <cstdlib>

#include "base/files.h"
#include "cmd/direct_command.h"
#include "cmd/shell.h"
#include "cmd/words.h"

namespace karvent::cmd {

Interpreter::Interpreter(Output& out, Output& err)
    : session_{out, err, [this](std::string_view line) { return run_line(line); },
               [this](std::string_view text) { return hand_to_shell(text); }} {}

int Interpreter::run_line(std::string_view line) {
  SplitLine command{rest_from(line, 0), {}};
  command.words = split_words(command.text);
  if (command.words.empty()) return 0;
  if (const Builtin builtin = find_builtin(command.words[0].text)) {
    const int status = builtin(session_, command);
    session_.out.flush();
    return status;
  }
  return hand_to_shell(line);
}

int Interpreter::run_last_line(std::string_view line) {
  nothing_follows_ = true;
  return run_line(line);
}

int Interpreter::hand_to_shell(std::string_view text) {
  // The shell writes to the same files: what is buffered here comes first.
  session_.out.flush();
  session_.err.flush();
  // A plain program and its arguments is started here: a shell in between
  // would cost a second program start for each command text.
  if (const std::optional<std::vector<std::string>> words = simple_command_words(text)) {
    const DirectOutcome outcome = nothing_follows_ ? become_direct(*words) : run_direct_and_wait(*words);
    session_.err << outcome.message;
    if (outcome.started) return outcome.status;
  }
  if (nothing_follows_) return become_sh(std::string(text), session_.err);
  return run_sh_and_wait(std::string(text), session_.err);
}

int Interpreter::run_session(LineInput& in) {
  int status = 0;
  std::string line;
  while (!session_.exit_requested) {
    session_.out << prompt_text();
    session_.out.flush();
    if (!in.read_line(line)) break;
    status = run_line(line);
  }
  return status;
}

std::optional<int> become_program(std::string_view line) {
  // A text sh would only split holds no quotes, so its first word is the
  // name the interpreter would look up among its built-ins too.
  const std::optional<std::vector<std::string>> program = simple_command_words(line);
  if (!program || find_builtin(program->front()) != nullptr) return std::nullopt;
  const DirectOutcome outcome = become_direct(*program);
  if (!outcome.started) return std::nullopt;
  standard_error() << outcome.message;
  return outcome.status;
}

std::string prompt_text() {
  const std::optional<std::string> cwd = working_directory();
  return cwd ? *cwd + "> " : "> ";
}

}  // namespace karvent::cmd
