// SPDX-License-Identifier: MIT
#include "entries/description_dialogue.h"

#include "base/cp437.h"
#include "catalogue/program.h"
#include "index/index_file.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

// Shows a stored description and returns the reply as given, and reads a new description in code
// page 437. read_new_description loops until a line fits, with ask_description_line doing the
// conversion. The notice about changed letters depends on a flag in Program, so the commands that
// reach tell_of_changed_letters share one showing.
constexpr std::string_view kLettersChanged = "   Descriptions hold code page 437 letters only; others were changed.";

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
    bool letters_changed = false;
    std::string description = ask_description_line(program, "       ", letters_changed);
    // The bytes counted are those after conversion, so a euro sign that became EUR takes three
    // places.
    if (description.size() <= static_cast<size_t>(kDescriptionWidth)) {
      // Only an accepted line brings the notice; the flag starts afresh on each pass, so changes
      // in a refused line are forgotten.
      if (letters_changed) tell_of_changed_letters(program);
      return description;
    }
    show_message(program, kDescriptionTooLong);
  }
}

std::string ask_description_line(Program& program, std::string_view prompt, bool& letters_changed) {
  return utf8_to_cp437_nearest(ask_typed_line(program, prompt), letters_changed);
}

void tell_of_changed_letters(Program& program) {
  if (program.told_of_changed_letters) return;
  program.told_of_changed_letters = true;
  show_message(program, kLettersChanged);
}

}  // namespace karvent
