// SPDX-License-Identifier: MIT
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "entries/description_dialogue.h"
#include "entries/entry_commands.h"
#include "entries/entry_number_prompt.h"
#include "entries/record_undo.h"
#include "entries/sequence_failures.h"
#include "entries/shell_forms.h"
#include "entries/unstored_texts.h"
#include "screen/prompts.h"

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

// A record of zero bytes (past the file's end, or in an index SET never
// initialised) was never written: the entry has no text yet.
bool never_written(const Program& program) {
  const IndexRecord& record = program.index.record();
  return std::all_of(record.begin(), record.end(), [](char c) { return c == '\0'; });
}

// The question after a failed extract, on the message line.
bool edit_an_empty_text(Program& program, int n) {
  return is_yes(ask_on_message_line(program, extract_failed_edit_empty(n)));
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

// Whether E may go on to the editor after the extract. An entry still
// "Not used", or whose record was never written, has no member yet, so its
// extract fails as a matter of course. For any other entry a failed extract
// must not lead to an empty text stored over the archived one: the user
// says whether to edit an empty text, and anything but yes ends E with its
// records put back.
bool extract_for_editing(Program& program, int n, const EditForms& forms, bool has_no_text_yet, RecordUndo& undo) {
  const bool extracted = step_worked(program, forms.extract);
  if (!extract_gave_a_plain_file(program, n)) {
    undo.put_back(n);
    return false;
  }
  if (extracted) return true;
  remove_partial_working_copy(n);
  if (has_no_text_yet) return true;
  if (!edit_an_empty_text(program, n)) {
    undo.put_back(n);
    return false;
  }
  return true;
}

// After a failed store the working copy is all there is of the text: it is
// parked at once, and the editor's leftovers stay with it. A text taken
// from the folder stays there until its store worked.
void store_edited_text(Program& program, int n, const EditForms& forms, const std::optional<std::string>& parked,
                       RecordUndo& undo) {
  if (!step_worked(program, forms.store)) {
    undo.put_back(n);
    if (!working_copy_exists(n)) {
      report_failure(program, parked ? store_failed_text_parked(n, *parked) : store_failed_nothing_saved(n));
      return;
    }
    if (parked) park_again(*parked, n);
    report_failure(program, store_failed_text_parked(n, parked ? *parked : park_working_copy(program, n)));
    return;
  }
  if (parked) remove_unstored_text(*parked);
  run_shell(program, forms.remove);
  run_shell(program, forms.remove_leftovers);
}

// A text of this catalogue's that an earlier store could not put away is
// edited in place of the archived one, which is older.
void run_edit_sequence(Program& program, int n, const EditForms& forms, bool has_no_text_yet, RecordUndo& undo) {
  const std::optional<std::string> parked = newest_unstored_text(program, n);
  if (parked) {
    show_message(program, editing_unstored_text(*parked));
    copy_to_working_copy(*parked, n);
  } else if (!extract_for_editing(program, n, forms, has_no_text_yet, undo)) {
    return;
  }
  run_shell(program, forms.edit);
  store_edited_text(program, n, forms, parked, undo);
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
  const bool waits = waits_for_a_description(program);
  const bool has_no_text_yet = waits || never_written(program);
  if (!clear_the_way(program, {*n})) return;
  RecordUndo undo(program.index);
  if (waits && !describe_entry(program, *n, undo)) return;
  program.console.clear();
  run_edit_sequence(program, *n, forms, has_no_text_yet, undo);
}

}  // namespace karvent
