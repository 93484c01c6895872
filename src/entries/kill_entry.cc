// SPDX-License-Identifier: MIT
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "entries/entry_commands.h"
#include "entries/record_undo.h"
#include "entries/sequence_failures.h"
#include "entries/shell_forms.h"
#include "entries/unstored_texts.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

constexpr std::string_view kAlreadyInactive = "         The file is already inactive......try again ";

struct KillForms {
  std::string blank, store, remove;
};

// Asks until the number lies from 1 to the capacity; empty when the reply
// is refused by the entry-number check.
std::optional<int> ask_number_to_kill(Program& program) {
  for (;;) {
    set_colour(program, 14);
    program.console.locate(22, 1);
    program.console.print_line(" File # to kill:  ");
    // The prompt's "? " covers the label's two trailing blanks.
    program.console.locate(22, 17);
    const std::optional<int> number = ask_entry_number(program, "");
    if (!number) return std::nullopt;
    if (*number >= 1 && *number <= kCapacity) return number;
  }
}

// Only a reply of exactly Y or y kills; anything else is no.
bool kill_confirmed(Program& program, const std::string& description) {
  Console& console = program.console;
  console.locate(22, 1);
  console.print_line(kClearingLine);
  console.locate(22, 1);
  console.print("About to KILL file: " + description + "Are you sure Y/N ");
  return is_yes(ask_field(program, ""));
}

// The entry stays active with its text wherever blanking or storing fails.
// A working copy the blank did not make is none of this command's, so it is
// not deleted; the blanked one holds only the kill file's text.
std::optional<std::string> run_kill_sequence(Program& program, int n, const KillForms& forms, RecordUndo& undo) {
  if (!step_worked(program, forms.blank)) {
    undo.put_back(n);
    return blank_failed_left_as_it_was(n);
  }
  const bool stored = step_worked(program, forms.store);
  if (!stored) undo.put_back(n);
  run_shell(program, forms.remove);
  if (!stored) return store_failed_left_as_it_was(n);
  return std::nullopt;
}

}  // namespace

void kill_entry(Program& program) {
  const std::optional<int> number = ask_number_to_kill(program);
  if (!number) return;
  const KillForms forms{blank_form(program, *number), store_form(program, *number), delete_form(*number)};
  if (!forms_fit(program, {forms.blank, forms.store, forms.remove})) return;

  IndexFile& index = program.index;
  index.read(*number);
  if (index.status() == 'N') {
    show_message(program, kAlreadyInactive);
    return;
  }
  if (!clear_the_way(program, {*number}) || refused_for_unstored_text(program, {*number})) return;
  if (!kill_confirmed(program, index.description())) return;
  RecordUndo undo(index);
  index.set_not_used();
  undo.write(*number);

  show_working_notice(program, WorkingNotice::kA);
  report_failure(program, run_kill_sequence(program, *number, forms, undo));
}

}  // namespace karvent
