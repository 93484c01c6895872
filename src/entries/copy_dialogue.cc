// SPDX-License-Identifier: MIT
#include "entries/copy_dialogue.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "entries/record_undo.h"
#include "entries/sequence_failures.h"
#include "entries/shell_forms.h"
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

// The source's member is never changed before the target's text is safe,
// so the working copies this command made can always go; every file of
// those names that was there before was parked first.
void remove_working_copies(Program& program, const CopyForms& forms, bool extracted, bool copied) {
  if (extracted) run_shell(program, forms.remove_source);
  if (copied) run_shell(program, forms.remove_target);
}

struct WorkingCopies {
  bool extracted = false;
  bool copied = false;
  bool plain = true;  // false: the extract made a link, removed, and said so
};

// The extract and the COPY of both commands. What a failed one left is
// removed; a link the archive held is removed before the COPY reads it.
WorkingCopies make_working_copies(Program& program, const CopyForms& forms, SourceAndTarget numbers) {
  WorkingCopies made;
  made.extracted = step_worked(program, forms.extract);
  if (!made.extracted) remove_partial_working_copy(numbers.source);
  made.plain = extract_gave_a_plain_file(program, numbers.source);
  if (!made.plain) return made;
  made.copied = step_worked(program, forms.copy);
  if (!made.copied) remove_partial_working_copy(numbers.target);
  return made;
}

// A failed extract or copy leaves the target without its text: its record
// goes back and nothing is stored.
std::optional<std::string> run_copy_sequence(Program& program, const CopyForms& forms, SourceAndTarget numbers,
                                             RecordUndo& undo) {
  const WorkingCopies made = make_working_copies(program, forms, numbers);
  if (!made.plain || !made.extracted || !made.copied) {
    undo.put_back(numbers.target);
    remove_working_copies(program, forms, made.extracted && made.plain, made.copied);
    if (!made.plain) return std::nullopt;
    return made.extracted ? copy_failed_both_kept(numbers.source, numbers.target)
                          : extract_failed_both_kept(numbers.source);
  }
  const bool source_stored = step_worked(program, forms.store_source);
  const bool target_stored = step_worked(program, forms.store_target);
  if (!target_stored) undo.put_back(numbers.target);
  remove_working_copies(program, forms, true, true);
  if (!target_stored) return store_failed_both_kept(numbers.target);
  if (!source_stored) return store_failed_left_as_it_was(numbers.source);
  return std::nullopt;
}

// Until the target is stored both entries go back as they were; once it
// is, a source that cannot be blanked or stored stays active beside its copy.
std::optional<std::string> run_move_sequence(Program& program, const CopyForms& forms, SourceAndTarget numbers,
                                             RecordUndo& undo) {
  const int source = numbers.source;
  const int target = numbers.target;
  std::optional<std::string> failure;
  const WorkingCopies made = make_working_copies(program, forms, numbers);
  const bool copies_made = made.plain && made.extracted && made.copied;
  if (made.plain && !copies_made) {
    failure = made.extracted ? copy_failed_both_kept(source, target) : extract_failed_both_kept(source);
  } else if (copies_made && !step_worked(program, forms.store_target)) {
    failure = store_failed_both_kept(target);
  }
  if (failure || !made.plain) {
    undo.put_back(target);
    undo.put_back(source);
  } else if (!step_worked(program, forms.blank)) {
    failure = blank_failed_beside_copy(source, target);
    undo.put_back(source);
  } else if (!step_worked(program, forms.store_source)) {
    failure = store_failed_beside_copy(source, target);
    undo.put_back(source);
  }
  remove_working_copies(program, forms, made.extracted && made.plain, made.copied);
  return failure;
}

void write_target(Program& program, int target, const std::string& description, RecordUndo& undo) {
  program.index.set_status('Y');
  program.index.set_description(description);
  undo.write(target);
}

void write_source_inactive(Program& program, int source, RecordUndo& undo) {
  program.index.read(source);
  program.index.set_not_used();
  undo.write(source);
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

  IndexFile& index = program.index;
  index.read(numbers->source);
  if (index.status() == 'N') {
    show_message(program, kSourceInactive);
    return;
  }
  // The record buffer is shared: the source's description must be taken
  // out before the target's record is read over it.
  const std::string kept_description = index.description();
  index.read(numbers->target);
  if (index.status() == 'Y') {
    show_message(program, kTargetActive);
    return;
  }
  if (!clear_the_way(program, {numbers->source, numbers->target}) ||
      refused_for_unstored_text(program, {numbers->source, numbers->target})) {
    return;
  }
  RecordUndo undo(index);
  write_target(program, numbers->target, kept_description, undo);
  if (kind == CopyKind::kMove) write_source_inactive(program, numbers->source, undo);

  show_working_notice(program, WorkingNotice::kA);
  report_failure(program, kind == CopyKind::kCopy ? run_copy_sequence(program, forms, *numbers, undo)
                                                  : run_move_sequence(program, forms, *numbers, undo));
}

}  // namespace karvent
