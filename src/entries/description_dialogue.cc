// SPDX-License-Identifier: MIT
#include "entries/description_dialogue.h"

#include "catalogue/program.h"
#include "index/index_file.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

void print_empty_lines(Program& program, int count) {
  for (int k = 0; k < count; ++k) program.console.end_line();
}

}  // namespace

std::string ask_update_description(Program& program, const IndexRecord& record) {
  Console& console = program.console;
  set_colour(program, 2);
  console.clear();
  print_empty_lines(program, 5);
  console.print("         Current description: ");
  set_colour(program, 6);
  console.print_line(record.description());
  print_empty_lines(program, 3);
  set_colour(program, 14);
  return ask_field(program, "   Update the description? Y/N or QUIT ");
}

std::string read_new_description(Program& program) {
  Console& console = program.console;
  for (;;) {
    print_empty_lines(program, 2);
    set_colour(program, 2);
    console.print_line(kNewDescriptionHeading);
    print_empty_lines(program, 1);
    set_colour(program, 4);
    console.print_line(kDescriptionGuide);
    set_colour(program, 14);
    // A line prompt: blanks and commas typed are part of the description.
    std::string description = ask_line(program, "       ");
    if (description.size() <= static_cast<size_t>(kDescriptionWidth)) return description;
    show_message(program, kDescriptionTooLong);
  }
}

}  // namespace karvent
