// SPDX-License-Identifier: MIT
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "entries/entry_commands.h"
#include "entries/entry_number_prompt.h"
#include "entries/sequence_failures.h"
#include "entries/shell_forms.h"
#include "entries/unstored_texts.h"
#include "screen/prompts.h"

namespace karvent {

// Nothing is stored back: what the viewer changes goes with the working copy.
void view_entry(Program& program) {
  const std::optional<int> n = ask_file_number(program);
  if (!n) return;
  program.index.read(*n);
  const std::string extract = extract_form(program, *n);
  const std::string view = view_form(program, *n);
  const std::string remove = delete_form(*n);
  if (!forms_fit(program, {extract, view, remove})) return;
  // Only "N" is refused: an unwritten record, status byte zero, is viewed.
  if (program.index.status() == 'N') {
    show_message(program, kFileInactive);
    return;
  }
  if (!clear_the_way(program, {*n}) || refused_for_unstored_text(program, {*n})) return;
  show_working_notice(program, WorkingNotice::kA);
  // The viewer takes the whole screen, and on a failed extract it would
  // show nothing or a part of the text: what the archiver said is read
  // instead.
  if (!step_worked(program, extract)) {
    remove_partial_working_copy(*n);
    report_failure(program, extract_failed(*n));
    return;
  }
  if (!extract_gave_a_plain_file(program, *n)) return;
  run_shell(program, view);
  run_shell(program, remove);
}

}  // namespace karvent
