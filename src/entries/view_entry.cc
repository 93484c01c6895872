#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "entries/entry_commands.h"
#include "entries/entry_number_prompt.h"
#include "entries/kept_texts.h"
#include "entries/sequence_failures.h"
#include "entries/shell_forms.h"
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
  if (refused_for_kept_text(program, {*n})) return;
  // Only "N" is refused: an unwritten record, status byte zero, is viewed.
  if (program.index.status() == 'N') {
    show_message(program, kFileInactive);
    return;
  }
  show_working_notice(program, WorkingNotice::kA);
  // The viewer takes the whole screen: what the archiver said is read
  // first. A file 12 that the extract did not make is not this command's
  // to delete: it may be the text a failed store kept.
  const bool extracted = step_worked(program, extract);
  if (!extracted) report_failure(program, extract_failed(*n));
  run_shell(program, view);
  if (extracted) run_shell(program, remove);
}

}  // namespace karvent
