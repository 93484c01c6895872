// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "catalogue/shell_runner.h"
#include "base/child_process.h"
#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/files.h"

namespace karvent {

int PosixShellRunner::run(const std::string& text) { return run_in("", text); }

int PosixShellRunner::run_in(const std::string& directory, const std::string& text) {
  // Over-long texts are refused by the commands before anything is written;
  // this only makes sure that none is ever handed over or cut short.
  if (text.size() > kLongestCommandText) return 1;
  // After a stop request in the background the sequence still runs its
  // store and deletes; they must not stop on the terminal or write on the
  // shell's screen.
  ChildCommand command{.arguments = {interpreter_},
                       .streams = ChildStreams::kOffABackgroundTerminal,
                       .directory = cp437_to_utf8(directory),
                       .keyboard_signals_to_child = true};
  if (!text.empty()) {
    command.arguments.push_back("/C");
    command.arguments.push_back(cp437_to_utf8(text));
  }
  // A COMSPEC that names the interpreter by a relative path names it from
  // here, not from the directory the text runs in.
  if (!directory.empty() && interpreter_.find('/') != std::string::npos && interpreter_.front() != '/') {
    if (const std::optional<std::string> here = working_directory()) command.program = *here + "/" + interpreter_;
  }
  const ChildOutcome outcome = run_child(std::move(command));
  if (outcome.spawn_error != 0) {
    const int number =
        outcome.spawn_error == ENOMEM ? error_number::kOutOfMemory : error_number::kCannotStartInterpreter;
    throw FatalError(number, {"Cannot start the interpreter " + utf8_to_cp437(interpreter_) + ": " +
                                  std::strerror(outcome.spawn_error) + ".",
                              "Set COMSPEC to an interpreter that runs, or unset it to use karvent-cmd."});
  }
  return exit_status_of(outcome.wait_status);
}

std::string find_interpreter() {
  if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') return comspec;
  // readlink itself: std::filesystem's paths would cost every start more
  // than the rest of this look-up many times over.
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
  if (length <= 0 || static_cast<size_t>(length) == sizeof self) return "karvent-cmd";
  const std::string_view path(self, static_cast<size_t>(length));
  return std::string(path.substr(0, path.rfind('/') + 1)) + "karvent-cmd";
}

std::string missing_interpreter_problem() {
  if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') return "";
  const std::string interpreter = find_interpreter();
  if (::access(interpreter.c_str(), X_OK) == 0) return "";
  return "karvent: " + interpreter + " cannot be run (" + std::strerror(errno) +
         "): install karvent-cmd beside karvent, or set COMSPEC to a command interpreter.";
}

}  // namespace karvent
