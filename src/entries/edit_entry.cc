// SPDX-License-Identifier: MIT
#include <optional>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "catalogue/program.h"
#include "entries/description_dialogue.h"
#include "entries/entry_commands.h"
#include "entries/entry_number_prompt.h"
#include "entries/journal_replay.h"
#include "entries/kept_versions.h"
#include "entries/member_checks.h"
#include "entries/parked_text_question.h"
#include "entries/parked_texts.h"
#include "entries/sequence_failures.h"
#include "entries/shell_forms.h"
#include "entries/transaction.h"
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

// The steps of the journal, in the order they run.
struct EditSteps {
  std::optional<int> extract;  // none for a parked text, which is copied instead
  int edit = 0, store = 0, remove = 0, remove_leftovers = 0;
};

// Every entry never described, or made inactive by SET, K or M, carries
// "...... Not used"; a text the user typed normally does not.
bool waits_for_a_description(const IndexRecord& record) {
  return record.description().find("Not used") != std::string::npos;
}

// The dialogue of an entry still "Not used": the record to write, with the
// entry made active even when the description stays; nothing when the
// user quit it, and then nothing is written and nothing runs.
std::optional<IndexRecord> describe_entry(Program& program, IndexRecord record) {
  const std::string reply = ask_update_description(program, record);
  if (!reply.empty() && (reply.front() == 'Q' || reply.front() == 'q')) return std::nullopt;
  std::string new_description;
  if (reply != "N" && reply != "n") new_description = read_new_description(program);
  if (record.inactive()) record.set_status('Y');
  if (!new_description.empty()) record.set_description(new_description);
  return record;
}

// What the text being edited started from, for the record of a text that
// ends up parked.
struct Start {
  StartingPoint stored;              // the stored text it began as
  std::optional<ParkedText> parked;  // the parked text it began as
};

// The working copy made from the archive. False where E ends there (the
// user would rather not edit an empty text in place of one that could not
// be extracted, or the extract made a link): the records go back.
bool extract_for_editing(Program& program, int n, Transaction& transaction, const EditSteps& steps, Start& start) {
  const int status = transaction.run(*steps.extract);
  if (!extract_gave_a_plain_file(program, n)) return false;
  if (extract_worked(program, status, n, true)) {
    start.stored = {true, file_sum(std::to_string(n))};
    return true;
  }
  remove_partial_working_copy(n);
  if (!failed_extract_may_hide_a_text(program, n)) {
    start.stored = {true, std::nullopt};  // a new text: the archive holds none
    return true;
  }
  return is_yes(ask_on_message_line(program, extract_failed_edit_empty(n)));
}

ParkRecord failed_store_record(int n, const Start& start) {
  StartingPoint from = start.stored;
  if (start.parked) from = start.parked->record ? start.parked->record->started_from : StartingPoint{};
  return {n, ParkReason::kFailedStore, time_now(), from};
}

// After a failed store the working copy is all there is of the text: it is
// parked at once (in the place of the parked text it came from, if so),
// and the editor's leftovers stay with it.
std::optional<Problem> park_after_failed_store(Program& program, int n, const Start& start) {
  if (!working_copy_exists(n)) {
    return Problem{start.parked ? store_failed_text_parked(n, start.parked->path) : store_failed_nothing_saved(n)};
  }
  const ParkRecord record = failed_store_record(n, start);
  if (start.parked) {
    replace_parked_text(*start.parked, std::to_string(n), record);
    return Problem{store_failed_text_parked(n, start.parked->path)};
  }
  return Problem{store_failed_text_parked(n, park_file(program.current_data_directory, std::to_string(n), record))};
}

std::optional<Problem> run_edit_sequence(Program& program, int n, Transaction& transaction, const EditSteps& steps,
                                         Start& start) {
  if (start.parked) {
    transaction.copy_parked_text(start.parked->path, n);
  } else if (!extract_for_editing(program, n, transaction, steps, start)) {
    transaction.put_back(n);
    return std::nullopt;
  }
  const std::optional<TextSum> before_edit = file_sum(std::to_string(n));
  const int edit_status = transaction.run(steps.edit);
  // An editor the shell could not start changed nothing: nothing is
  // stored, and the message says why instead of a store that failed.
  if (const std::optional<std::string> not_started = tool_did_not_start(1, program.editor_command(), edit_status);
      not_started && file_sum(std::to_string(n)) == before_edit) {
    transaction.put_back(n);
    transaction.run(steps.remove);
    return Problem{*not_started};
  }
  if (!transaction.worked(steps.store)) {
    transaction.put_back(n);
    return park_after_failed_store(program, n, start);
  }
  if (start.parked) remove_parked_text(start.parked->path);
  transaction.run(steps.remove);
  transaction.run(steps.remove_leftovers);
  return std::nullopt;
}

EditSteps plan_steps(Transaction& transaction, int n, const EditForms& forms, bool from_parked_text) {
  EditSteps steps;
  if (!from_parked_text) steps.extract = transaction.will_run(StepKind::kExtract, n, forms.extract);
  steps.edit = transaction.will_run(StepKind::kEdit, n, forms.edit);
  steps.store = transaction.will_run(StepKind::kStore, n, forms.store);
  steps.remove = transaction.will_run(StepKind::kDelete, n, forms.remove);
  steps.remove_leftovers = transaction.will_run(StepKind::kLeftovers, n, forms.remove_leftovers);
  return steps;
}

// The edit itself, once the text it will replace is kept.
void describe_and_edit(Program& program, int n, const EditForms& forms, Start& start) {
  if (!clear_the_way(program, {n})) return;
  const IndexRecord record = program.index.read_record(n);
  std::optional<IndexRecord> described;
  if (waits_for_a_description(record)) {
    described = describe_entry(program, record);
    if (!described) return;
  }

  Transaction transaction(program, "E " + std::to_string(n));
  if (described) transaction.will_write(n, *described);
  transaction.will_make(n, CopyOrigin::kEdited);
  const EditSteps steps = plan_steps(transaction, n, forms, start.parked.has_value());
  if (start.parked) transaction.edits_parked_text(start.parked->path);
  transaction.begin();
  transaction.write_records();
  program.console.clear();
  const std::optional<Problem> failure = run_edit_sequence(program, n, transaction, steps, start);
  transaction.finish();
  report_failure(program, failure);
}

}  // namespace

void edit_entry(Program& program) {
  const std::optional<int> number = ask_file_number(program);
  if (!number) return;
  const int n = *number;
  // Checked before any question, so that nothing is asked for an edit that
  // could not run.
  const EditForms forms = edit_forms(program, n);
  if (!forms_fit(program, forms.in_order()) || refused_for_pending_journal(program, {n})) return;
  Start start;
  start.parked = offer_parked_text(program, n);
  if (refused_for_duplicated_member(program, {n})) return;
  // The stored text is kept before anything can replace it, whichever text
  // is edited; where nothing replaced it in the end, the version goes.
  std::optional<KeptVersion> kept;
  if (!keep_version(program, n, kept)) return;
  describe_and_edit(program, n, forms, start);
  take_back_where_unchanged(program, kept);
}

}  // namespace karvent
