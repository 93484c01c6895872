#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "entries/description_dialogue.h"
#include "entries/entry_commands.h"
#include "entries/entry_number_prompt.h"
#include "entries/kept_texts.h"
#include "entries/record_undo.h"
#include "entries/sequence_failures.h"
#include "entries/shell_forms.h"

namespace karvent {
namespace {

struct EditForms {
  std::string extract, edit, store, remove, remove_leftovers;
  std::vector<std::string> in_order() const { return {extract, edit, store, remove, remove_leftovers}; }
};

EditForms edit_forms(const Program& program, int n) {
  return {extract_form(program, n), edit_form(program, n), store_form(program, n), delete_form(n),
          delete_leftovers_form(n)};
}

// Every entry never described, or made inactive by SET, K or M, carries
// "...... Not used"; a text the user typed normally does not.
bool waits_for_a_description(const Program& program) {
  return program.index.description().find("Not used") != std::string::npos;
}

// The dialogue of an entry still "Not used". False when the user quit it:
// then nothing is written and nothing runs. Otherwise the entry is made
// active and its record written, even when the description stays.
bool describe_entry(Program& program, int n, RecordUndo& undo) {
  const std::string reply = ask_update_description(program);
  if (!reply.empty() && (reply.front() == 'Q' || reply.front() == 'q')) return false;
  std::string new_description;
  if (reply != "N" && reply != "n") new_description = read_new_description(program);
  if (program.index.status() == 'N') program.index.set_status('Y');
  if (!new_description.empty()) program.index.set_description(new_description);
  undo.write(n);
  return true;
}

// An entry still "Not used" has no member yet, so its extract fails as a
// matter of course. Any other failed extract is shown before the editor
// takes the screen, and the user may quit the editor without saving.
// After a failed store the working copy is all there is of the text: it
// stays, and so do the editor's leftovers ("DEL 12.*" would take 12 too);
// the next E on the entry goes on from it rather than extract over it.
void run_edit_sequence(Program& program, int n, const EditForms& forms, bool has_no_text_yet, RecordUndo& undo) {
  if (!holds_kept_text(program, n) && !step_worked(program, forms.extract) && !has_no_text_yet) {
    report_failure(program, extract_failed(n));
  }
  run_shell(program, forms.edit);
  if (!step_worked(program, forms.store)) {
    undo.put_back(n);
    const bool kept = working_copy_exists(n);
    if (kept) keep_text(program, n);
    report_failure(program, kept ? store_failed_text_kept(n) : store_failed_nothing_saved(n));
    return;
  }
  forget_kept_text(program, n);
  run_shell(program, forms.remove);
  run_shell(program, forms.remove_leftovers);
}

}  // namespace

void edit_entry(Program& program) {
  const std::optional<int> n = ask_file_number(program);
  if (!n) return;
  program.index.read(*n);
  // Checked before the dialogue, so that a description is never typed for
  // an edit that could not run.
  const EditForms forms = edit_forms(program, *n);
  if (!forms_fit(program, forms.in_order())) return;
  const bool has_no_text_yet = waits_for_a_description(program);
  RecordUndo undo(program.index);
  if (has_no_text_yet && !describe_entry(program, *n, undo)) return;
  program.console.clear();
  run_edit_sequence(program, *n, forms, has_no_text_yet, undo);
}

}  // namespace karvent
