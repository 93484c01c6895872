// SPDX-License-Identifier: MIT
#include "entries/copy_dialogue.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/program.h"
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

constexpr std::string_view kSourceInactive = "      File 1 must be active... Try again";
constexpr std::string_view kTargetActive = "      File 2 must be inactive... Try again";

struct CopyForms {
  std::string extract, copy, blank, store_source, store_target, remove_source, remove_target;
};

CopyForms copy_forms(const Program& program, SourceAndTarget numbers) {
  const int source = numbers.source;
  const int target = numbers.target;
  return {extract_form(program, source),
          copy_form(source, target),
          blank_form(program, source),
          store_form(program, source),
          store_form(program, target),
          delete_form(source),
          delete_form(target)};
}

// C: extract, copy, store source, store target, delete both. M stores the
// target before it blanks the source, so that the source is never blanked
// while its text has no second home: extract, copy, store target, blank,
// store source, delete both.
std::vector<std::string> in_order(const CopyForms& forms, CopyKind kind) {
  if (kind == CopyKind::kCopy) {
    return {forms.extract,      forms.copy,          forms.store_source,
            forms.store_target, forms.remove_source, forms.remove_target};
  }
  return {forms.extract,      forms.copy,          forms.store_target, forms.blank,
          forms.store_source, forms.remove_source, forms.remove_target};
}

struct CopySteps {
  int extract = 0, copy = 0, blank = 0, store_source = 0, store_target = 0, remove_source = 0, remove_target = 0;
};

// Planned in the order they run, so that the journal lists them so.
CopySteps plan_steps(Transaction& transaction, const CopyForms& forms, SourceAndTarget numbers, CopyKind kind) {
  const int source = numbers.source;
  const int target = numbers.target;
  CopySteps steps;
  steps.extract = transaction.will_run(StepKind::kExtract, source, forms.extract);
  steps.copy = transaction.will_run(StepKind::kCopy, target, forms.copy);
  if (kind == CopyKind::kCopy) {
    steps.store_source = transaction.will_run(StepKind::kStore, source, forms.store_source);
    steps.store_target = transaction.will_run(StepKind::kStore, target, forms.store_target);
  } else {
    steps.store_target = transaction.will_run(StepKind::kStore, target, forms.store_target);
    steps.blank = transaction.will_run(StepKind::kBlank, source, forms.blank);
    steps.store_source = transaction.will_run(StepKind::kStore, source, forms.store_source);
  }
  steps.remove_source = transaction.will_run(StepKind::kDelete, source, forms.remove_source);
  steps.remove_target = transaction.will_run(StepKind::kDelete, target, forms.remove_target);
  return steps;
}

// The source's member is never changed before the target's text is safe,
// so the working copies this command made can always go; every file of
// those names that was there before was parked first.
void remove_working_copies(Transaction& transaction, const CopySteps& steps, bool extracted, bool copied) {
  if (extracted) transaction.run(steps.remove_source);
  if (copied) transaction.run(steps.remove_target);
}

struct WorkingCopies {
  bool extracted = false;
  bool copied = false;
  bool plain = true;  // false: the extract made a link, removed, and said so
};

// The extract and the COPY of both commands. What a failed one left is
// removed, and nothing is copied from a failed extract; a link the archive
// held is removed before the COPY reads it.
WorkingCopies make_working_copies(Program& program, Transaction& transaction, const CopySteps& steps,
                                  SourceAndTarget numbers) {
  WorkingCopies made;
  made.extracted = extract_worked(program, transaction.run(steps.extract), numbers.source, false);
  if (!made.extracted) remove_partial_working_copy(numbers.source);
  made.plain = extract_gave_a_plain_file(program, numbers.source);
  if (!made.plain || !made.extracted) return made;
  made.copied = transaction.worked(steps.copy);
  if (made.copied) date_working_copy_now(numbers.target);
  if (!made.copied) remove_partial_working_copy(numbers.target);
  return made;
}

// A failed extract or copy leaves the target without its text: its record
// goes back and nothing is stored.
std::optional<Problem> run_copy_sequence(Program& program, Transaction& transaction, const CopySteps& steps,
                                         SourceAndTarget numbers) {
  const WorkingCopies made = make_working_copies(program, transaction, steps, numbers);
  if (!made.plain || !made.extracted || !made.copied) {
    transaction.put_back(numbers.target);
    remove_working_copies(transaction, steps, made.extracted && made.plain, made.copied);
    if (!made.plain) return std::nullopt;
    return Problem{made.extracted ? copy_failed_both_kept(numbers.source, numbers.target)
                                  : extract_failed_both_kept(numbers.source)};
  }
  const bool source_stored = transaction.worked(steps.store_source);
  const bool target_stored = transaction.worked(steps.store_target);
  if (!target_stored) transaction.put_back(numbers.target);
  remove_working_copies(transaction, steps, true, true);
  if (!target_stored) return Problem{store_failed_both_kept(numbers.target)};
  if (!source_stored) return Problem{store_failed_left_as_it_was(numbers.source)};
  return std::nullopt;
}

// Until the target is stored both entries go back as they were; once it
// is, a source that cannot be blanked or stored stays active beside its copy.
std::optional<Problem> run_move_sequence(Program& program, Transaction& transaction, const CopySteps& steps,
                                         SourceAndTarget numbers) {
  const int source = numbers.source;
  const int target = numbers.target;
  std::optional<Problem> failure;
  const WorkingCopies made = make_working_copies(program, transaction, steps, numbers);
  const bool copies_made = made.plain && made.extracted && made.copied;
  if (made.plain && !copies_made) {
    failure = Problem{made.extracted ? copy_failed_both_kept(source, target) : extract_failed_both_kept(source)};
  } else if (copies_made && !transaction.worked(steps.store_target)) {
    failure = Problem{store_failed_both_kept(target)};
  }
  if (failure || !made.plain) {
    transaction.put_back(target);
    transaction.put_back(source);
  } else if (!transaction.worked(steps.blank)) {
    failure = Problem{blank_failed_beside_copy(source, target)};
    transaction.put_back(source);
  } else {
    date_working_copy_now(source);
    if (!transaction.worked(steps.store_source)) {
      failure = Problem{store_failed_beside_copy(source, target)};
      transaction.put_back(source);
    }
  }
  remove_working_copies(transaction, steps, made.extracted && made.plain, made.copied);
  return failure;
}

}  // namespace

CopyVerdict judge_source_and_target(int source, int target) {
  if (source == 0 || target == 0) return CopyVerdict::kEnd;
  if (source > kCapacity) return CopyVerdict::kStartAgain;
  if (target > kCapacity) return CopyVerdict::kTargetAgain;
  if (source == target) return CopyVerdict::kStartAgain;
  return CopyVerdict::kAccepted;
}

// Row 22 is never cleared between the questions: each prompt is printed
// over what the earlier ones left there.
std::optional<SourceAndTarget> ask_source_and_target(Program& program) {
  Console& console = program.console;
  for (;;) {
    set_colour(program, 14);
    console.locate(22, 1);
    console.print_line("(0 to exit) ");
    console.locate(22, 13);
    const std::optional<int> source = ask_entry_number(program, " File FROM: ");
    if (!source) return std::nullopt;
    CopyVerdict verdict = CopyVerdict::kTargetAgain;
    while (verdict == CopyVerdict::kTargetAgain) {
      console.locate(22, 30);
      const std::optional<int> target = ask_entry_number(program, " To: ");
      if (!target) return std::nullopt;
      verdict = judge_source_and_target(*source, *target);
      if (verdict == CopyVerdict::kEnd) return std::nullopt;
      if (verdict == CopyVerdict::kAccepted) return SourceAndTarget{*source, *target};
    }
  }
}

void copy_or_move_entry(Program& program, CopyKind kind) {
  const std::optional<SourceAndTarget> numbers = ask_source_and_target(program);
  if (!numbers) return;
  const CopyForms forms = copy_forms(program, *numbers);
  if (!forms_fit(program, in_order(forms, kind))) return;

  const IndexRecord source = program.index.read_record(numbers->source);
  if (source.inactive()) {
    show_message(program, kSourceInactive);
    return;
  }
  if (program.index.read_record(numbers->target).active()) {
    show_message(program, kTargetActive);
    return;
  }
  const std::initializer_list<int> both = {numbers->source, numbers->target};
  if (refused_for_pending_journal(program, both) || refused_for_unstored_text(program, both) ||
      refused_for_duplicated_member(program, both) || !clear_the_way(program, both)) {
    return;
  }
  // The target's member is replaced, and M blanks the source's.
  std::optional<KeptVersion> kept_target;
  std::optional<KeptVersion> kept_source;
  if (!keep_version(program, numbers->target, kept_target) ||
      (kind == CopyKind::kMove && !keep_version(program, numbers->source, kept_source))) {
    take_back_where_unchanged(program, kept_target);
    return;
  }
  Transaction transaction(program, std::string(kind == CopyKind::kCopy ? "C " : "M ") +
                                       std::to_string(numbers->source) + " " + std::to_string(numbers->target));
  // The target takes the source's description byte for byte, blanks and all.
  transaction.will_write(numbers->target, IndexRecord::of('Y', source.description()));
  if (kind == CopyKind::kMove) transaction.will_write(numbers->source, IndexRecord::not_used());
  transaction.will_make(numbers->source, CopyOrigin::kCopied);
  transaction.will_make(numbers->target, CopyOrigin::kCopied);
  const CopySteps steps = plan_steps(transaction, forms, *numbers, kind);
  transaction.begin();
  transaction.write_records();

  show_working_notice(program, WorkingNotice::kA);
  const std::optional<Problem> failure = kind == CopyKind::kCopy
                                             ? run_copy_sequence(program, transaction, steps, *numbers)
                                             : run_move_sequence(program, transaction, steps, *numbers);
  transaction.finish();
  take_back_where_unchanged(program, kept_target);
  take_back_where_unchanged(program, kept_source);
  report_failure(program, failure);
}

}  // namespace karvent
