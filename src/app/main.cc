// The catalogue's entry point: the command line is read, the platform pieces
// are made here, and every way out of the program passes through here.
#include <cstdio>
#include <new>
#include <optional>

#include "app/catalogue_queries.h"
#include "app/command_line.h"
#include "app/program.h"
#include "app/program_run.h"
#include "base/fatal_error.h"
#include "base/fd_stream.h"
#include "base/stop_signals.h"
#include "screen/terminal_console.h"
#include "setup/from_dos.h"
#include "setup/init_catalogue.h"

namespace {

int run_catalogue() {
  using namespace karvent;
  if (const std::string problem = terminal_size_problem(); !problem.empty()) {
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
  return fatal_error_exit(program, *failure);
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
      return 0;
    case Action::kVersion:
      out << version_text();
      return 0;
    case Action::kInit:
      return init_catalogue(out, err);
    case Action::kFromDos:
      return convert_from_dos(command_line.dos_directory, out, err);
    case Action::kFind:
    case Action::kList:
    case Action::kShow:
      return run_query(command_line, err);
    case Action::kUsageError:
    case Action::kRunCatalogue:
      break;
  }
  err << command_line.problem << usage_text();
  return 2;
}
