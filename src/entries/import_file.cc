// SPDX-License-Identifier: MIT
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "entries/description_dialogue.h"
#include "entries/entry_commands.h"
#include "entries/record_undo.h"
#include "entries/sequence_failures.h"
#include "entries/shell_forms.h"
#include "entries/unstored_texts.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

constexpr std::string_view kAlreadyActive = "    File is already active...... try again";
// The typed description starts in column 43, under the first of the 30 full stops.
constexpr std::string_view kDescriptionIndent = "                                          ";

struct ImportForms {
  std::string import, store, remove;
};

std::string ask_incoming_name(Program& program) {
  set_colour(program, 14);
  program.console.locate(22, 1);
  program.console.print_line("Incoming file: ");
  program.console.locate(22, 17);
  return ask_field(program, "");
}

// Empty for a refused reply and for a number the index holds no record of.
std::optional<int> ask_target_number(Program& program) {
  program.console.locate(22, 55);
  const std::optional<int> number = ask_entry_number(program, "Target number: ");
  if (!number || *number < 1 || *number > kCapacity) return std::nullopt;
  return number;
}

std::string ask_new_description(Program& program) {
  Console& console = program.console;
  console.clear();
  console.locate(15, 1);
  set_colour(program, 2);
  console.print(kNewDescriptionHeading);
  set_colour(program, 4);
  console.print_line(kDescriptionGuide);
  set_colour(program, 14);
  console.locate(16, 1);
  return ask_line(program, kDescriptionIndent);
}

// Without the incoming file's text there is nothing to store; after a
// failed store the working copy is the text's only copy in the catalogue's
// reach, so it is parked. Either way the entry is inactive as before.
std::optional<std::string> run_import_sequence(Program& program, int n, const ImportForms& forms, RecordUndo& undo) {
  if (!step_worked(program, forms.import)) {
    undo.put_back(n);
    return import_copy_failed(n);
  }
  if (!step_worked(program, forms.store)) {
    undo.put_back(n);
    if (!working_copy_exists(n)) return store_failed_left_as_it_was(n);
    return store_failed_text_parked(n, park_working_copy(program, n));
  }
  run_shell(program, forms.remove);
  return std::nullopt;
}

}  // namespace

void import_file(Program& program) {
  const std::string incoming_name = ask_incoming_name(program);
  if (incoming_name.empty()) return;
  const std::optional<int> number = ask_target_number(program);
  if (!number) return;
  const ImportForms forms{import_form(incoming_name, *number), store_form(program, *number), delete_form(*number)};
  if (!forms_fit(program, {forms.import, forms.store, forms.remove})) return;

  IndexFile& index = program.index;
  index.read(*number);
  if (index.status() == 'Y') {
    show_message(program, kAlreadyActive);
    return;
  }
  if (!clear_the_way(program, {*number}) || refused_for_unstored_text(program, {*number})) return;
  const std::string description = ask_new_description(program);
  if (description.size() > static_cast<size_t>(kDescriptionWidth)) {
    show_message(program, kDescriptionTooLong);
    return;
  }
  RecordUndo undo(index);
  index.set_status('Y');
  index.set_description(description);
  undo.write(*number);

  show_working_notice(program, WorkingNotice::kB);
  report_failure(program, run_import_sequence(program, *number, forms, undo));
}

}  // namespace karvent
