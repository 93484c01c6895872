// karvent-cmd: the DOS-style command interpreter that runs the catalogue's
// command texts. "karvent-cmd /C TEXT" runs one text; "karvent-cmd" alone
// reads command lines from its input.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <string>

#include "base/dos_names.h"
#include "cmd/interpreter.h"

namespace {

// Words after the text are joined back with blanks, in case a caller split it.
std::string command_text(int argc, char** argv) {
  std::string text;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) text += ' ';
    text += argv[i];
  }
  return text;
}

int run(int argc, char** argv) {
  karvent::cmd::Interpreter interpreter(std::cout, std::cerr);
  if (argc == 1) {
    const int status = interpreter.run_session(std::cin);
    // Ctrl+D leaves the cursor after the prompt: end that line.
    if (!interpreter.exit_requested() && ::isatty(STDIN_FILENO)) std::cout << '\n';
    return status;
  }
  if (!karvent::equals_ignoring_case(argv[1], "/C")) {
    std::cerr << "Usage: karvent-cmd [/C command]\n";
    return 1;
  }
  return interpreter.run_last_line(command_text(argc, argv));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const int status = run(argc, argv);
    std::cout.flush();
    return status;
  } catch (const std::exception& failure) {
    std::cerr << "karvent-cmd: " << failure.what() << '\n';
    return 1;
  }
}
