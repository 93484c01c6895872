// SPDX-License-Identifier: MIT
#include "app/program_run.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/command_loop.h"
#include "app/data_directory_switch.h"
#include "app/interrupted_commands.h"
#include "base/cp437.h"
#include "base/own_files.h"
#include "base/version.h"
#include "catalogue/config_file.h"
#include "catalogue/program.h"
#include "catalogue/working_directory_lock.h"
#include "entries/shell_forms.h"
#include "screen/list_page.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

constexpr std::string_view kFrameEdge = "    *************************************************************";
constexpr std::string_view kFrameEmpty = "    *                                                           *";
constexpr size_t kFrameInside = 59;  // between the "*" of column 5 and that of column 65

std::string framed(std::string_view text) {
  std::string line = "    *";
  line += text;
  line.resize(5 + kFrameInside, ' ');
  return line + "*";
}

void show_banner(Program& program) {
  Console& console = program.console;
  console.clear();
  for (int row = 1; row <= 4; ++row) console.end_line();
  console.print_line(kFrameEdge);
  console.print_line("    ");
  console.print_line(kFrameEmpty);
  console.print_line("    ");
  console.print_line("    *   Uses:   lists, recipes, sports, research, notes etc.    *");
  console.print_line("    *        Writing books...ANYTHING!                          *");
  for (int row = 11; row <= 13; ++row) console.print_line(kFrameEmpty);
  console.print_line(framed("   KARVENT V" + std::string(kVersion) + ", the catalogue for the Linux terminal"));
  console.print_line(framed("   Up to 999 numbered texts, each with its description"));
  console.print_line(framed("   Type H at the command prompt for the list of commands"));
  console.print_line(kFrameEmpty);
  console.print_line(kFrameEdge);
  console.end_line();
  console.end_line();
}

bool colour_wanted(const std::string& reply) { return is_yes(reply) || reply == "YES" || reply == "yes"; }

// A run that ended while a failure message waited for its Enter (a signal
// during a sequence, the input closed) names there where the text is: the
// words stay readable on the normal screen after the program has gone.
void show_closing_messages(Program& program) {
  if (program.closing_messages.empty()) return;
  Console& console = program.console;
  console.use_normal_screen();
  console.clear();
  for (const std::string& message : program.closing_messages) console.print_line(message);
}

// The working directory is this run's alone: its working copies live there.
void lock_working_directory(Program& program) {
  if (const std::optional<Problem> held = program.working_directory_lock.take(LockHolder::kCatalogue)) {
    throw FatalError(error_number::kLocked, {utf8_to_cp437(held->text),
                                             "Let it end first: only one at a time may work in a working directory."});
  }
}

// A conversion stopped half-way left the catalogue's files half converted:
// only --from-dos itself finishes it, from its backup.
void refuse_an_unfinished_conversion() {
  std::error_code error;
  for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("from-dos-backup") || !name.ends_with(".unfinished")) continue;
    throw FatalError(error_number::kLocked,
                     {"A karvent --from-dos here is unfinished: its journal is " + utf8_to_cp437(name) + ".",
                      "Run  karvent --from-dos  again to finish it, then start the catalogue."});
  }
}

void start_up(Program& program) {
  program.config_file.open();
  lock_working_directory(program);
  refuse_an_unfinished_conversion();
  program.config_lines = program.config_file.read_lines();
  for (int k = 1; k <= kDataDirectoryCount; ++k)
    program.data_directories[k - 1] = program.config_lines[config_line_of(k) - 1];
  put_right_interrupted_commands(program);
  enter_data_directory(program, 1);
  program.colour_mode = false;
  show_banner(program);
  program.colour_mode = colour_wanted(ask_field(program, "      COLOR MONITOR? Y/N "));
  program.redraw = true;
  program.first_shown_number = 1;
  draw_list_page(program);
}

}  // namespace

void run_program(Program& program) {
  start_up(program);
  command_loop(program);
}

void shut_down(Program& program) {
  program.index.close();
  program.config_file.close();
  program.working_directory_lock.release();
  program.console.reset_colours();
  program.console.clear();
  show_closing_messages(program);
  program.console.flush();
}

// The path that IF tests is one word, however many blanks it holds; ECHO
// takes the rest of its line as it stands.
std::string index_existence_test(const std::string& index_path) {
  return "IF NOT EXIST " + as_path_word(index_path) + " ECHO " + index_path + " .......WAS NOT FOUND";
}

namespace {

constexpr int kIndexTestRow = 10;
constexpr int kAdviceRow = 12;

void run_index_existence_test(Program& program) {
  const std::string test = index_existence_test(program.index_path());
  // A test too long for the interpreter is left out rather than cut short.
  if (test.size() > kLongestCommandText) return;
  try {
    run_shell(program, test);
  } catch (const FatalError&) {
    // The exit is already under way: a second failure must not end it
    // before the terminal is given back, and it ends with the first number.
    program.console.locate(kIndexTestRow, 1);
    program.console.print_line("The index test was not run: the command interpreter cannot be started.");
  }
}

}  // namespace

int fatal_error_exit(Program& program, const FatalError& failure) {
  Console& console = program.console;
  console.use_normal_screen();
  console.clear();
  console.locate(5, 1);
  console.print_line("The program got an error code of:  " + std::to_string(failure.number()) + " ");
  console.print_line("CHECK your karvent.cfg file to make sure all the paths etc ");
  console.print_line("are correct");
  console.locate(kIndexTestRow, 1);
  run_index_existence_test(program);
  if (!failure.advice().empty()) {
    console.locate(kAdviceRow, 1);
    for (const std::string& line : failure.advice()) console.print_line(line);
  }
  console.flush();
  return failure.number();
}

std::string fatal_error_line(const FatalError& failure) {
  std::string line = "karvent: error code " + std::to_string(failure.number());
  const std::vector<std::string> advice = failure.utf8_advice();
  if (!advice.empty()) line += ": " + advice.front();
  return line + "\n";
}

}  // namespace karvent
