// SPDX-License-Identifier: MIT
#include "entries/initialise_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/own_files.h"
#include "base/whole_files.h"
#include "catalogue/program.h"
#include "screen/list_page.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

// Writes the kill file and, after two yes answers, resets the index records from 1 to kCapacity.
// initialise_index writes the kill file before it asks, so that happens whatever the answers are,
// and the second question is put only after a yes to the first. Records are written one by one,
// each after its count is drawn, so a stop midway leaves the lower numbers reset and the rest as
// they were.
void write_every_record_inactive(Program& program) {
  for (int n = 1; n <= kCapacity; ++n) {
    program.console.locate(22, 10);
    set_colour(program, 14);
    program.console.print_line("  Count =  " + std::to_string(n) + " ");
    program.console.flush();  // a slow disk still shows the count moving
    program.index.write_record(n, IndexRecord::not_used());
  }
}

}  // namespace

void write_kill_file(const Program& program) { write_kill_file_into(program.current_data_directory); }

// A kill file copied from DOS as kill.fil is the one replaced, not given a
// second beside it.
void write_kill_file_into(const std::string& directory) {
  // The path is put together in code page 437, like the directory text, and converted to UTF-8
  // only as a whole.
  write_whole_file(cp437_to_utf8(own_file_path(directory, kKillFileName)), kKillFileText);
}

void initialise_index(Program& program) {
  write_kill_file(program);
  show_header_line(program);
  Console& console = program.console;
  console.end_line();
  console.end_line();
  set_colour(program, 3);
  console.print_line("        INITIALIZE the Karvent index file.  This has to be");
  console.print_line("  done ONLY once!!!!!   If you have already initialized the file");
  console.print_line("  then answer 'N' to the prompt.");
  console.end_line();
  console.end_line();
  set_colour(program, 14);
  if (is_yes(ask_field(program, "     DO you want to initialize the index file Y/N ")) &&
      is_yes(ask_field(program, "                              Are you SURE    Y/N "))) {
    write_every_record_inactive(program);
  }
  // Set even when the user answered no, so the list starts again at entry 1.
  program.first_shown_number = 1;
}

}  // namespace karvent
