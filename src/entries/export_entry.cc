// SPDX-License-Identifier: MIT
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/program.h"
#include "entries/entry_commands.h"
#include "entries/journal_replay.h"
#include "entries/member_checks.h"
#include "entries/own_files_guard.h"
#include "entries/sequence_failures.h"
#include "entries/shell_forms.h"
#include "entries/transaction.h"
#include "entries/unstored_texts.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

constexpr std::string_view kInactive = "    File is inactive...... try again";

struct ExportForms {
  std::string extract, copy_out, remove;
};

struct ExportSteps {
  int extract = 0, copy_out = 0, remove = 0;
};

// Empty for a refused reply and for a number the index holds no record of.
std::optional<int> ask_outgoing_number(Program& program) {
  set_colour(program, 14);
  program.console.locate(22, 1);
  program.console.print_line("Outgoing file NUMBER: ");
  program.console.locate(22, 23);
  const std::optional<int> number = ask_entry_number(program, "");
  if (!number || *number < 1 || *number > kCapacity) return std::nullopt;
  return number;
}

std::optional<std::string> ask_outgoing_name(Program& program) {
  program.console.locate(22, 1);
  program.console.print_line(kClearingLine);
  program.console.locate(22, 1);
  return ask_field_in_code_page(program, " Name/path of the outgoing file: ", kNameBeyondCodePage);
}

// The copy out fails as a matter of course when the extract did, so the
// extract's failure is the one named; what a failed extract left is never
// copied out. Nothing is copied out of a link the archive held.
std::optional<Problem> run_export_sequence(Program& program, int n, Transaction& transaction,
                                           const ExportSteps& steps) {
  const bool extracted = extract_worked(program, transaction.run(steps.extract), n, false);
  if (!extracted) remove_partial_working_copy(n);
  if (!extract_gave_a_plain_file(program, n)) return std::nullopt;
  const bool exported = transaction.worked(steps.copy_out);
  if (extracted) transaction.run(steps.remove);
  if (!extracted) return Problem{extract_failed(n)};
  if (!exported) return Problem{export_copy_failed(n)};
  return std::nullopt;
}

}  // namespace

// Only reads: the index and the data archive stay as they were, and no
// file of the catalogue's own is ever the outgoing file.
void export_entry(Program& program) {
  const std::optional<int> number = ask_outgoing_number(program);
  if (!number) return;
  if (program.index.read_record(*number).inactive()) {
    show_message(program, kInactive);
    return;
  }
  const std::optional<std::string> typed_name = ask_outgoing_name(program);
  if (!typed_name || typed_name->empty()) return;
  const std::string& outgoing_name = *typed_name;
  const ExportForms forms{extract_form(program, *number), export_form(*number, outgoing_name), delete_form(*number)};
  if (!forms_fit(program, {forms.extract, forms.copy_out, forms.remove})) return;
  if (names_an_own_file(program, outgoing_name, *number)) {
    show_message(program, own_file_refusal(outgoing_name));
    return;
  }
  if (names_its_working_copy(outgoing_name, *number)) {
    show_message(program, working_copy_refusal(outgoing_name, *number));
    return;
  }
  if (refused_for_pending_journal(program, {*number}) || !clear_the_way(program, {*number})) return;

  Transaction transaction(program, "X " + std::to_string(*number));
  transaction.will_make(*number, CopyOrigin::kCopied);
  const ExportSteps steps{transaction.will_run(StepKind::kExtract, *number, forms.extract),
                          transaction.will_run(StepKind::kExport, *number, forms.copy_out),
                          transaction.will_run(StepKind::kDelete, *number, forms.remove)};
  transaction.begin();
  show_working_notice(program, WorkingNotice::kA);
  const std::optional<Problem> failure = run_export_sequence(program, *number, transaction, steps);
  transaction.finish();
  report_failure(program, failure);
}

}  // namespace karvent
