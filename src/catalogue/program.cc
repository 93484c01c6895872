// SPDX-License-Identifier: MIT
#include "catalogue/program.h"

namespace karvent {

// Sets colours only in colour mode, and brackets each shell command with the console's calls, so
// that screen and child take turns on the terminal.
void set_colour(Program& program, int colour) {
  if (program.colour_mode) program.console.set_colour(colour, 0);
}

int run_shell(Program& program, const std::string& text) {
  program.console.before_child();
  const int status = program.shell.run(text);
  // Runs whatever the status, since a failed command may also leave the terminal changed.
  program.console.after_child();
  return status;
}

int run_shell_in(Program& program, const std::string& directory, const std::string& text) {
  program.console.before_child();
  const int status = program.shell.run_in(directory, text);
  program.console.after_child();
  return status;
}

}  // namespace karvent
