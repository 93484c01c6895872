#include "entries/copy_dialogue.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "entries/shell_forms.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

constexpr std::string_view kSourceInactive = "      File 1 must be active... Try again";
constexpr std::string_view kTargetActive = "      File 2 must be inactive... Try again";

std::vector<std::string> copy_forms(const Program& program, SourceAndTarget numbers, CopyKind kind) {
  const int source = numbers.source;
  const int target = numbers.target;
  std::vector<std::string> forms{extract_form(program, source), copy_form(source, target)};
  // Blanked before it is stored, so the source's member keeps only the kill file's text.
  if (kind == CopyKind::kMove) forms.push_back(blank_form(program, source));
  forms.push_back(store_form(program, source));
  forms.push_back(store_form(program, target));
  forms.push_back(delete_form(source));
  forms.push_back(delete_form(target));
  return forms;
}

void write_target(Program& program, int target, const std::string& description) {
  program.index.set_status('Y');
  program.index.set_description(description);
  program.index.write(target);
}

void write_source_inactive(Program& program, int source) {
  program.index.read(source);
  program.index.set_not_used();
  program.index.write(source);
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
  const std::vector<std::string> forms = copy_forms(program, *numbers, kind);
  if (!forms_fit(program, forms)) return;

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
  write_target(program, numbers->target, kept_description);
  if (kind == CopyKind::kMove) write_source_inactive(program, numbers->source);

  show_working_notice(program, WorkingNotice::kA);
  run_forms(program, forms);
}

}  // namespace karvent
