// SPDX-License-Identifier: MIT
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
  kFind,          // --find TEXT [--dir N]: the texts that hold TEXT, one line each
  kList,          // --list [--dir N]: the active entries, one a line
  kShow,          // --show N [--kept K] [--dir N]: text N (or its version K) on standard output, as stored
  kVersions,      // --versions N [--dir N]: the versions kept of text N, newest first
  kPruneVersions,  // --prune-versions DAYS [--dir N]: versions older than DAYS removed, the newest kept
  kUsageError,    // anything else: usage on standard error, exit 2
};

struct CommandLine {
  Action action = Action::kRunCatalogue;
  std::optional<std::string> dos_directory;  // --from-dos 'C:\KARVENT'
  std::string problem;                       // for kUsageError: one line that says what is wrong
  std::string find_text;                     // --find TEXT, as given
  int shown_number = 0;                      // --show N and --versions N, 1 to 999
  std::optional<std::string> kept_version;   // --kept K: a K of --versions, or a version's name
  int prune_days = 0;                        // --prune-versions DAYS
  int data_directory = 1;                    // --dir N, 1 to 5: the catalogue's data directory N
};

CommandLine read_command_line(int argc, const char* const* argv);

std::string usage_text();
std::string version_text();

}  // namespace karvent
