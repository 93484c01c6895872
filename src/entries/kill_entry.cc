// SPDX-License-Identifier: MIT
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/program.h"
#include "entries/entry_commands.h"
#include "entries/journal_replay.h"
#include "entries/kept_versions.h"
#include "entries/member_checks.h"
#include "entries/sequence_failures.h"
#include "entries/shell_forms.h"
#include "entries/transaction.h"
#include "entries/unstored_texts.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

constexpr std::string_view kAlreadyInactive = "         The file is already inactive......try again ";

struct KillForms {
  std::string blank, store, remove;
};

struct KillSteps {
  int blank = 0, store = 0, remove = 0;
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
// What a failed blank left is removed (the text is still the member); the
// blanked working copy holds only the kill file's text.
std::optional<Problem> run_kill_sequence(int n, Transaction& transaction, const KillSteps& steps) {
  if (!transaction.worked(steps.blank)) {
    remove_partial_working_copy(n);
    transaction.put_back(n);
    return Problem{blank_failed_left_as_it_was(n)};
  }
  date_working_copy_now(n);
  const bool stored = transaction.worked(steps.store);
  if (!stored) transaction.put_back(n);
  transaction.run(steps.remove);
  if (!stored) return Problem{store_failed_left_as_it_was(n)};
  return std::nullopt;
}

}  // namespace

void kill_entry(Program& program) {
  const std::optional<int> number = ask_number_to_kill(program);
  if (!number) return;
  const KillForms forms{blank_form(program, *number), store_form(program, *number), delete_form(*number)};
  if (!forms_fit(program, {forms.blank, forms.store, forms.remove})) return;

  const IndexRecord record = program.index.read_record(*number);
  if (record.inactive()) {
    show_message(program, kAlreadyInactive);
    return;
  }
  if (refused_for_pending_journal(program, {*number}) || refused_for_unstored_text(program, {*number}) ||
      refused_for_duplicated_member(program, {*number}) || !clear_the_way(program, {*number})) {
    return;
  }
  if (!kill_confirmed(program, record.description())) return;
  std::optional<KeptVersion> kept;
  if (!keep_version(program, *number, kept)) return;
  Transaction transaction(program, "K " + std::to_string(*number));
  transaction.will_write(*number, IndexRecord::not_used());
  transaction.will_make(*number, CopyOrigin::kCopied);
  const KillSteps steps{transaction.will_run(StepKind::kBlank, *number, forms.blank),
                        transaction.will_run(StepKind::kStore, *number, forms.store),
                        transaction.will_run(StepKind::kDelete, *number, forms.remove)};
  transaction.begin();
  transaction.write_records();

  show_working_notice(program, WorkingNotice::kA);
  const std::optional<Problem> failure = run_kill_sequence(*number, transaction, steps);
  transaction.finish();
  take_back_where_unchanged(program, kept);
  report_failure(program, failure);
}

}  // namespace karvent
