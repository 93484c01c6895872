// SPDX-License-Identifier: MIT
#include <optional>
#include <string>
#include <vector>

#include "catalogue/program.h"
#include "entries/entry_commands.h"
#include "entries/entry_number_prompt.h"
#include "entries/journal_replay.h"
#include "entries/member_checks.h"
#include "entries/sequence_failures.h"
#include "entries/shell_forms.h"
#include "entries/transaction.h"
#include "entries/unstored_texts.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

struct ViewSteps {
  int extract = 0, view = 0, remove = 0;
};

// The viewer takes the whole screen, and on a failed extract it would show
// nothing or a part of the text: what the archiver said is read instead.
std::optional<Problem> run_view_sequence(Program& program, int n, Transaction& transaction, const ViewSteps& steps) {
  const int status = transaction.run(steps.extract);
  if (!extract_gave_a_plain_file(program, n)) return std::nullopt;
  if (!extract_worked(program, status, n, false)) {
    remove_partial_working_copy(n);
    return Problem{extract_failed(n)};
  }
  const int view_status = transaction.run(steps.view);
  transaction.run(steps.remove);
  if (std::optional<std::string> not_started = tool_did_not_start(2, program.viewer_command(), view_status)) {
    return Problem{*not_started};
  }
  return std::nullopt;
}

}  // namespace

// Nothing is stored back: what the viewer changes goes with the working copy.
void view_entry(Program& program) {
  const std::optional<int> number = ask_file_number(program);
  if (!number) return;
  const int n = *number;
  const IndexRecord record = program.index.read_record(n);
  const std::string extract = extract_form(program, n);
  const std::string view = view_form(program, n);
  const std::string remove = delete_form(n);
  if (!forms_fit(program, {extract, view, remove})) return;
  // Only "N" is refused: an unwritten record, status byte zero, is viewed.
  if (record.inactive()) {
    show_message(program, kFileInactive);
    return;
  }
  if (refused_for_pending_journal(program, {n}) || !clear_the_way(program, {n})) return;
  Transaction transaction(program, "V " + std::to_string(n));
  transaction.will_make(n, CopyOrigin::kCopied);
  const ViewSteps steps{transaction.will_run(StepKind::kExtract, n, extract),
                        transaction.will_run(StepKind::kView, n, view),
                        transaction.will_run(StepKind::kDelete, n, remove)};
  transaction.begin();
  show_working_notice(program, WorkingNotice::kA);
  const std::optional<Problem> failure = run_view_sequence(program, n, transaction, steps);
  transaction.finish();
  report_failure(program, failure);
}

}  // namespace karvent
