#include "app/command_line.h"

#include <string_view>

#include "base/version.h"

namespace karvent {
namespace {

CommandLine usage_error(std::string problem) {
  CommandLine command_line;
  command_line.action = Action::kUsageError;
  command_line.problem = "karvent: " + problem + "\n";
  return command_line;
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv) {
  CommandLine command_line;
  if (argc <= 1) return command_line;
  const std::string_view option = argv[1];
  const int operands = argc - 2;
  if (option == "--from-dos") {
    if (operands > 1) return usage_error("--from-dos takes at most one DOS directory");
    command_line.action = Action::kFromDos;
    if (operands == 1) command_line.dos_directory = argv[2];
    return command_line;
  }
  if (option == "--help" || option == "-h") {
    command_line.action = Action::kHelp;
  } else if (option == "--version" || option == "-V") {
    command_line.action = Action::kVersion;
  } else if (option == "--init") {
    command_line.action = Action::kInit;
  } else {
    return usage_error("unknown argument: " + std::string(option));
  }
  if (operands > 0) return usage_error(std::string(option) + " takes no argument");
  return command_line;
}

std::string usage_text() {
  return "Usage: karvent           start the catalogue of this directory (its KARVENT.CFG)\n"
         "       karvent --init    make a new catalogue in this directory\n"
         "       karvent --from-dos [DOS-DIRECTORY]\n"
         "                         convert, in place, a catalogue copied from DOS\n"
         "                         (DOS-DIRECTORY: where it was, e.g. 'C:\\KARVENT')\n"
         "       karvent --help    show this help (also -h)\n"
         "       karvent --version show the version (also -V)\n"
         "See man karvent for the commands, the configuration and the files.\n";
}

std::string version_text() { return "karvent " + std::string(kVersion) + "\n"; }

}  // namespace karvent
