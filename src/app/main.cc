// SPDX-License-Identifier: MIT
// The catalogue's entry point: the command line is read, the platform pieces
// are made here, and every way out of the program passes through here.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "app/catalogue_queries.h"
#include "app/command_line.h"
#include "catalogue/program.h"
#include "app/program_run.h"
#include "catalogue/shell_runner.h"
#include "base/fatal_error.h"
#include "base/fd_stream.h"
#include "base/files.h"
#include "base/stop_signals.h"
#include "screen/terminal_console.h"
#include "setup/from_dos.h"
#include "setup/init_catalogue.h"

namespace {

// What stops the catalogue before it takes the terminal: one that cannot
// move the cursor, a window too small, no interpreter to run its commands.
std::string start_problem() {
  using namespace karvent;
  if (std::string problem = terminal_kind_problem(); !problem.empty()) return problem;
  if (std::string problem = terminal_size_problem(); !problem.empty()) return problem;
  return missing_interpreter_problem();
}

// The fatal error exit's text is on the terminal's screen; where standard
// error goes elsewhere (a log, a pipe, a file), it gets one plain line too,
// so that the failure is seen where nobody looks at the screen.
void report_on_standard_error(const karvent::FatalError& failure) {
  struct stat out_status {};
  struct stat err_status {};
  const bool err_is_screen = isatty(STDERR_FILENO) && isatty(STDOUT_FILENO) && fstat(STDOUT_FILENO, &out_status) == 0 &&
                             fstat(STDERR_FILENO, &err_status) == 0 && out_status.st_rdev == err_status.st_rdev;
  if (err_is_screen) return;
  const std::string line = karvent::fatal_error_line(failure);
  karvent::write_all(STDERR_FILENO, line);
}

int run_catalogue() {
  using namespace karvent;
  if (const std::string problem = start_problem(); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  install_stop_signals();
  TerminalConsole console;
  PosixShellRunner shell(find_interpreter());
  Program program(console, shell);
  std::optional<FatalError> failure;
  try {
    run_program(program);
    shut_down(program);
    return 0;
  } catch (const EndOfInput&) {
    shut_down(program);
    return 0;
  } catch (const FatalError& error) {
    failure = error;
  } catch (const std::bad_alloc&) {
    failure = FatalError(error_number::kOutOfMemory);
  }
  const int status = fatal_error_exit(program, *failure);
  report_on_standard_error(*failure);
  return status;
}

// An option's text that could not be written (a full disk, a closed pipe)
// is a failure: a script must not take an empty version for a good one.
int printed(const karvent::FdStream& out, karvent::FdStream& err) {
  if (out) return 0;
  err << "karvent: standard output could not be written\n";
  return 1;
}

}  // namespace

// The streams are made only for the options that print: making one costs a
// start of the catalogue as much as its own set-up.
int main(int argc, char** argv) {
  using namespace karvent;
  const CommandLine command_line = read_command_line(argc, argv);
  if (command_line.action == Action::kRunCatalogue) return run_catalogue();
  FdStream out(STDOUT_FILENO);
  FdStream err(STDERR_FILENO);
  switch (command_line.action) {
    case Action::kHelp:
      out << usage_text();
      return printed(out, err);
    case Action::kVersion:
      out << version_text();
      return printed(out, err);
    case Action::kInit:
      return init_catalogue(out, err);
    case Action::kFromDos:
      return convert_from_dos(command_line.dos_directory, out, err);
    case Action::kFind:
    case Action::kList:
    case Action::kShow:
    case Action::kVersions:
    case Action::kPruneVersions:
      return run_query(command_line, err);
    case Action::kUsageError:
    case Action::kRunCatalogue:
      break;
  }
  err << command_line.problem << usage_text();
  return 2;
}
