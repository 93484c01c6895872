// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/shell_runner.h"
#include "base/child_process.h"
#include "base/cp437.h"
#include "base/fatal_error.h"

namespace karvent {

int PosixShellRunner::run(const std::string& text) {
  // Over-long texts are refused by the commands before anything is written;
  // this only makes sure that none is ever handed over or cut short.
  if (text.size() > kLongestCommandText) return 1;
  std::vector<std::string> arguments{interpreter_};
  if (!text.empty()) {
    arguments.push_back("/C");
    arguments.push_back(cp437_to_utf8(text));
  }
  // After a stop request in the background the sequence still runs its
  // store and deletes; they must not stop on the terminal or write on the
  // shell's screen.
  const ChildOutcome outcome = run_child(std::move(arguments), ChildStreams::kOffABackgroundTerminal);
  if (outcome.spawn_error != 0) {
    const int number =
        outcome.spawn_error == ENOMEM ? error_number::kOutOfMemory : error_number::kCannotStartInterpreter;
    throw FatalError(number, {"Cannot start the interpreter " + utf8_to_cp437(interpreter_) + ": " +
                                  std::strerror(outcome.spawn_error) + ".",
                              "Set COMSPEC to an interpreter that runs, or unset it to use karvent-cmd."});
  }
  return exit_status_of(outcome.wait_status);
}

namespace {

// The catalogue runs one command at a time, on one thread: its own working
// directory can be the command's while it runs, and is its own again after.
class InDirectory {
 public:
  explicit InDirectory(const std::string& directory) : here_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (here_ < 0) throw_for_errno(errno, "open", ".");
    if (::chdir(cp437_to_utf8(directory).c_str()) != 0) {
      const int err = errno;
      ::close(here_);
      throw_for_errno(err, "enter", directory);
    }
  }
  ~InDirectory() {
    if (here_ < 0) return;
    [[maybe_unused]] const int back = ::fchdir(here_);  // only where the command itself failed
    ::close(here_);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;
  void go_back() {
    const int back = ::fchdir(here_);
    const int err = errno;
    ::close(here_);
    here_ = -1;
    if (back != 0) throw_for_errno(err, "go back to", "the working directory");
  }

 private:
  int here_;
};

}  // namespace

int PosixShellRunner::run_in(const std::string& directory, const std::string& text) {
  InDirectory there(directory);
  const int status = run(text);
  there.go_back();
  return status;
}

std::string find_interpreter() {
  if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') return comspec;
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "karvent-cmd";
  return (self.parent_path() / "karvent-cmd").string();
}

std::string missing_interpreter_problem() {
  if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') return "";
  const std::string interpreter = find_interpreter();
  if (::access(interpreter.c_str(), X_OK) == 0) return "";
  return "karvent: " + interpreter + " cannot be run (" + std::strerror(errno) +
         "): install karvent-cmd beside karvent, or set COMSPEC to a command interpreter.";
}

}  // namespace karvent
