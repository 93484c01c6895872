// SPDX-License-Identifier: MIT
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/program.h"
#include "entries/description_dialogue.h"
#include "entries/entry_commands.h"
#include "entries/journal_replay.h"
#include "entries/kept_versions.h"
#include "entries/member_checks.h"
#include "entries/parked_texts.h"
#include "entries/sequence_failures.h"
#include "entries/shell_forms.h"
#include "entries/transaction.h"
#include "entries/unstored_texts.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

// Brings an outside file into an inactive entry. Name, number and description are asked first, and
// the refusals all come before the transaction begins. Then the index record is written, and shell
// steps copy the file in, store it and delete the working copy. A failed copy or store puts the
// record back and returns a Problem, so finish still runs before the report.
constexpr std::string_view kAlreadyActive = "    File is already active...... try again";
// The typed description starts in column 43, under the first of the 30 full stops.
constexpr std::string_view kDescriptionIndent = "                                          ";

// The shell command texts, built before anything is planned so that forms_fit can judge all three
// together.
struct ImportForms {
  std::string import, store, remove;
};

// The numbers will_run gave the planned steps, by which run_import_sequence later runs them.
struct ImportSteps {
  int import = 0, store = 0, remove = 0;
};

std::optional<std::string> ask_incoming_name(Program& program) {
  set_colour(program, 14);
  program.console.locate(22, 1);
  program.console.print_line("Incoming file: ");
  program.console.locate(22, 17);
  return ask_field_in_code_page(program, "", kNameBeyondCodePage);
}

// Empty for a refused reply and for a number the index holds no record of.
std::optional<int> ask_target_number(Program& program) {
  program.console.locate(22, 55);
  const std::optional<int> number = ask_entry_number(program, "Target number: ");
  // Both 0 and kCapacity + 1 give an empty result, and import_file then ends instead of asking
  // again.
  if (!number || *number < 1 || *number > kCapacity) return std::nullopt;
  return number;
}

std::string ask_new_description(Program& program, bool& letters_changed) {
  Console& console = program.console;
  console.clear();
  console.locate(15, 1);
  set_colour(program, 2);
  console.print(kNewDescriptionHeading);
  set_colour(program, 4);
  console.print_line(kDescriptionGuide);
  set_colour(program, 14);
  console.locate(16, 1);
  // There is no second try here as in read_new_description: import_file tests the length and ends
  // the command when the line is too long.
  return ask_description_line(program, kDescriptionIndent, letters_changed);
}

// Without the incoming file's text there is nothing to store; after a
// failed store the working copy is the text's only copy in the catalogue's
// reach, so it is parked. Either way the entry is inactive as before.
std::optional<Problem> run_import_sequence(Program& program, int n, Transaction& transaction,
                                           const ImportSteps& steps) {
  // A failed copy ends the sequence before the store, so a partial text does not reach the
  // archive.
  if (!transaction.worked(steps.import)) {
    remove_partial_working_copy(n);
    transaction.put_back(n);
    return Problem{import_copy_failed(n)};
  }
  date_working_copy_now(n);
  if (!transaction.worked(steps.store)) {
    transaction.put_back(n);
    if (!working_copy_exists(n)) return Problem{store_failed_left_as_it_was(n)};
    const ParkRecord record{n, ParkReason::kFailedStore, time_now(), stored_text_now(program, n)};
    return Problem{store_failed_text_parked(n, park_file(program.current_data_directory, std::to_string(n), record))};
  }
  // The status of the delete is not looked at: the text is already stored, so a working copy left
  // behind does not make the import a failure.
  transaction.run(steps.remove);
  return std::nullopt;
}

}  // namespace

void import_file(Program& program) {
  const std::optional<std::string> typed_name = ask_incoming_name(program);
  if (!typed_name || typed_name->empty()) return;
  const std::string& incoming_name = *typed_name;
  const std::optional<int> number = ask_target_number(program);
  if (!number) return;
  const ImportForms forms{import_form(incoming_name, *number), store_form(program, *number), delete_form(*number)};
  if (!forms_fit(program, {forms.import, forms.store, forms.remove})) return;

  if (program.index.read_record(*number).active()) {
    show_message(program, kAlreadyActive);
    return;
  }
  // The tests stop at the first one that refuses, so clear_the_way is reached only when the other
  // three let the command pass.
  if (refused_for_pending_journal(program, {*number}) || refused_for_unstored_text(program, {*number}) ||
      refused_for_duplicated_member(program, {*number}) || !clear_the_way(program, {*number})) {
    return;
  }
  bool letters_changed = false;
  const std::string description = ask_new_description(program, letters_changed);
  if (description.size() > static_cast<size_t>(kDescriptionWidth)) {
    show_message(program, kDescriptionTooLong);
    return;
  }
  if (letters_changed) tell_of_changed_letters(program);
  std::optional<KeptVersion> kept;
  // An inactive entry can still have a text in the archive, since SET changes index records only;
  // it is kept before the store can replace it.
  if (!keep_version(program, *number, kept)) return;
  Transaction transaction(program, "I " + std::to_string(*number));
  transaction.will_write(*number, IndexRecord::of('Y', description));
  transaction.will_make(*number, CopyOrigin::kImported);
  // Braced initialisers are evaluated from left to right, so the steps enter the plan in the order
  // in which they run.
  const ImportSteps steps{transaction.will_run(StepKind::kImport, *number, forms.import),
                          transaction.will_run(StepKind::kStore, *number, forms.store),
                          transaction.will_run(StepKind::kDelete, *number, forms.remove)};
  transaction.begin();
  transaction.write_records();

  show_working_notice(program, WorkingNotice::kB);
  const std::optional<Problem> failure = run_import_sequence(program, *number, transaction, steps);
  transaction.finish();
  take_back_where_unchanged(program, kept);
  report_failure(program, failure);
}

}  // namespace karvent
