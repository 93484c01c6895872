#include "app/data_directory_switch.h"

#include <string>

#include "app/command_loop.h"
#include "app/program.h"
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
    console.print_line(" " + std::to_string(k) + ".......... " + program.data_directories[k - 1]);
  }
}

}  // namespace

void enter_data_directory(Program& program, int k) {
  program.current_data_directory = program.data_directories[k - 1];
  program.data_archive_path = program.current_data_directory + std::string(kDataArchiveName);
  program.index.close();
  program.index.open(program.index_path());
}

void switch_data_directory(Program& program) {
  show_directory_screen(program);
  program.console.locate(23, 1);
  set_colour(program, 14);
  const std::string reply = ask_field(program, "Enter the number of the desired directory: OR (Q) to quit ");
  if (upper_cased(reply) == "Q") return;
  if (reply.size() != 1 || reply[0] < '1' || reply[0] > '5') return;
  program.console.clear();
  enter_data_directory(program, reply[0] - '0');
}

}  // namespace karvent
