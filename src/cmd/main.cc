// SPDX-License-Identifier: MIT
// karvent-cmd: the DOS-style command interpreter that runs the catalogue's
// command texts. "karvent-cmd /C TEXT" runs one text; "karvent-cmd" alone
// reads command lines from its input.
#include <unistd.h>

#include <exception>
#include <optional>
#include <string>

#include "base/dos_names.h"
#include "base/version.h"
#include "cmd/interpreter.h"
#include "cmd/standard_streams.h"

namespace {

using karvent::cmd::standard_error;
using karvent::cmd::standard_input;
using karvent::cmd::standard_output;

constexpr const char* kUsage =
    "Usage: karvent-cmd                read command lines from standard input\n"
    "       karvent-cmd /C COMMAND     run one command line and exit with its status\n"
    "       karvent-cmd --help         show this help (also -h)\n"
    "       karvent-cmd --version      show the version (also -V)\n"
    "See man karvent-cmd for the built-in commands.\n";

// The text of --help or --version, with exit status 1 where it could not
// be written (a full disk, a closed pipe).
int print_text(const std::string& text) {
  if ((standard_output() << text).flush()) return 0;
  standard_error() << "karvent-cmd: standard output could not be written\n";
  return 1;
}

int usage_error(const std::string& problem) {
  standard_error() << "karvent-cmd: " << problem << "\n" << kUsage;
  return 2;
}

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
  if (argc == 1) {
    karvent::cmd::Interpreter interpreter(standard_output(), standard_error());
    const int status = interpreter.run_session(standard_input());
    // Ctrl+D leaves the cursor after the prompt: end that line.
    if (!interpreter.exit_requested() && ::isatty(STDIN_FILENO)) standard_output() << '\n';
    return status;
  }
  const std::string option = argv[1];
  const bool help = option == "--help" || option == "-h";
  const bool version = option == "--version" || option == "-V";
  if ((help || version) && argc > 2) return usage_error(option + " takes no argument");
  if (help) return print_text(kUsage);
  if (version) return print_text("karvent-cmd " + std::string(karvent::kVersion) + "\n");
  if (!karvent::equals_ignoring_case(option, "/C")) return usage_error("unknown argument: " + option);
  const std::string text = command_text(argc, argv);
  if (const std::optional<int> status = karvent::cmd::become_program(text)) return *status;
  karvent::cmd::Interpreter interpreter(standard_output(), standard_error());
  return interpreter.run_last_line(text);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& failure) {
    standard_error() << "karvent-cmd: " << failure.what() << '\n';
    return 1;
  }
}
