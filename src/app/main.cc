// The catalogue's entry point: the platform pieces are made here, and every
// way out of the program passes through here.
#include <cstdio>
#include <new>

#include "app/fatal_error.h"
#include "app/program.h"
#include "app/program_run.h"
#include "app/stop_signals.h"
#include "screen/terminal_console.h"

int main() {
  using namespace karvent;
  if (const std::string problem = terminal_size_problem(); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  install_stop_signals();
  TerminalConsole console;
  PosixShellRunner shell(find_interpreter());
  Program program(console, shell);
  int failure = 0;
  try {
    run_program(program);
    shut_down(program);
    return 0;
  } catch (const EndOfInput&) {
    shut_down(program);
    return 0;
  } catch (const FatalError& error) {
    failure = error.number();
  } catch (const std::bad_alloc&) {
    failure = error_number::kOutOfMemory;
  }
  // A failure inside the fatal error exit is not caught again; the console's
  // destructor still puts the terminal back.
  return fatal_error_exit(program, failure);
}
