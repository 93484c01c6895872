// SPDX-License-Identifier: MIT
#include "app/data_directory_switch.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/command_loop.h"
#include "app/interrupted_commands.h"
#include "base/ascii.h"
#include "base/fatal_error.h"
#include "base/own_files.h"
#include "catalogue/data_directory.h"
#include "catalogue/program.h"
#include "entries/parked_texts.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

void show_directory_screen(Program& program) {
  Console& console = program.console;
  console.clear();
  set_colour(program, 11);
  console.locate(4, 3);
  console.print_line("    Use this command to change to another karvent datafile");
  console.print_line(" located in another subdirectory.");
  set_colour(program, 10);
  console.print_line("    If this is the first time to use the new directory... COPY");
  console.print_line(" the karvent.key file into the new directory.  Then after this ");
  console.print_line(" use the SET command to initialize the file description");
  console.print_line(" information:      Otherwise you will get a program abort");
  console.locate(12, 3);
  console.print_line(" The available subdirectories are: ");
  set_colour(program, 12);
  console.locate(14, 1);
  for (int k = 1; k <= kDataDirectoryCount; ++k) {
    // A long directory is cut at the row's end rather than wrapped over the next.
    const std::string line = " " + std::to_string(k) + ".......... " + program.data_directories[k - 1];
    console.print_line(line.substr(0, std::min(line.size(), static_cast<size_t>(kScreenColumns))));
  }
}

// Data directory k becomes current and its index is opened, unless another
// catalogue holds that index: then the result says so, with the chosen
// directory current but the index and the archive path as they were. A
// text that can name no directory, or a directory that is not there, is
// fatal; by then the chosen directory is current, so the fatal error
// exit's test names it.
std::optional<Problem> enter_unless_locked(Program& program, int k) {
  const std::string& directory = program.data_directories[k - 1];
  program.current_data_directory = directory;
  if (is_dos_path(directory)) throw FatalError(error_number::kPathNotFound, dos_path_advice(k, directory));
  if (const std::optional<MissingDirectory> missing = missing_directory(directory)) {
    throw FatalError(error_number::kPathNotFound, missing_directory_advice(k, directory, missing->not_a_directory));
  }
  if (std::optional<Problem> locked = open_index_of(program, directory)) return locked;
  program.data_archive_path = data_archive_path_for(directory);
  remove_records_without_text(directory);
  return std::nullopt;
}

}  // namespace

std::optional<Problem> open_index_of(Program& program, const std::string& directory) {
  const std::string index_path = own_file_path(directory, kIndexFileName);
  // Choosing the directory already current opens the same index again;
  // a second descriptor of a locked file must not be opened and closed,
  // which would give up the lock, so the open one is kept.
  if (program.index.is_file(index_path)) return std::nullopt;
  IndexFile next;
  if (std::optional<Problem> locked = next.open_unless_locked(index_path)) return locked;
  program.index.take_over(next);
  return std::nullopt;
}

void enter_data_directory(Program& program, int k) {
  const std::string& directory = program.data_directories[k - 1];
  if (holds_shell_expansion(directory)) {
    throw FatalError(error_number::kBadFileName, shell_expansion_advice(k, directory));
  }
  if (const std::optional<Problem> locked = enter_unless_locked(program, k)) throw_index_locked(locked->text);
}

void switch_data_directory(Program& program) {
  show_directory_screen(program);
  program.console.locate(23, 1);
  set_colour(program, 14);
  const std::string reply = ask_field(program, "Enter the number of the desired directory: OR (Q) to quit ");
  if (upper_cased(reply) == "Q") return;
  if (reply.size() != 1 || reply[0] < '1' || reply[0] > '5') return;
  const int k = reply[0] - '0';
  if (holds_shell_expansion(program.data_directories[k - 1])) {
    show_message(program, shell_expansion_message(k));
    return;
  }
  program.console.clear();
  const std::string previous = program.current_data_directory;
  if (const std::optional<Problem> locked = enter_unless_locked(program, k)) {
    program.current_data_directory = previous;  // DIR stays where it was
    constexpr std::string_view kIndent = "   ";
    show_message(program, std::string(kIndent) + fitted_line(locked->text, kLongestMessage - kIndent.size()));
    return;
  }
  put_right_journals_waiting_here(program);
}

}  // namespace karvent
