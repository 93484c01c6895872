#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "entries/entry_commands.h"
#include "entries/entry_number_prompt.h"
#include "entries/shell_forms.h"
#include "screen/prompts.h"

namespace karvent {

// Nothing is stored back: what the viewer changes goes with the working copy.
void view_entry(Program& program) {
  const std::optional<int> n = ask_file_number(program);
  if (!n) return;
  program.index.read(*n);
  const std::vector<std::string> forms = {extract_form(program, *n), view_form(program, *n), delete_form(*n)};
  if (!forms_fit(program, forms)) return;
  // Only "N" is refused: an unwritten record, status byte zero, is viewed.
  if (program.index.status() == 'N') {
    show_message(program, kFileInactive);
    return;
  }
  show_working_notice(program, WorkingNotice::kA);
  run_forms(program, forms);
}

}  // namespace karvent
