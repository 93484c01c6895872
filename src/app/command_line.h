// What the program is asked to do by its command line. With no argument it
// runs the catalogue in the working directory; the options set up or
// convert a catalogue, or tell about the program, and then end.
#pragma once

#include <optional>
#include <string>

namespace karvent {

enum class Action {
  kRunCatalogue,  // no argument
  kHelp,          // --help, -h: usage on standard output, exit 0
  kVersion,       // --version, -V: one line, exit 0
  kInit,          // --init: a new catalogue in the working directory
  kFromDos,       // --from-dos [DOS-DIRECTORY]: convert a catalogue copied from DOS
  kUsageError,    // anything else: usage on standard error, exit 2
};

struct CommandLine {
  Action action = Action::kRunCatalogue;
  std::optional<std::string> dos_directory;  // --from-dos 'C:\KARVENT'
  std::string problem;                       // for kUsageError: one line that says what is wrong
};

CommandLine read_command_line(int argc, const char* const* argv);

std::string usage_text();
std::string version_text();

}  // namespace karvent
