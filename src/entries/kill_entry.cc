#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "entries/entry_commands.h"
#include "entries/shell_forms.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

constexpr std::string_view kAlreadyInactive = "         The file is already inactive......try again ";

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

}  // namespace

void kill_entry(Program& program) {
  const std::optional<int> number = ask_number_to_kill(program);
  if (!number) return;
  const std::vector<std::string> forms{blank_form(program, *number), store_form(program, *number),
                                       delete_form(*number)};
  if (!forms_fit(program, forms)) return;

  IndexFile& index = program.index;
  index.read(*number);
  if (index.status() == 'N') {
    show_message(program, kAlreadyInactive);
    return;
  }
  if (!kill_confirmed(program, index.description())) return;
  index.set_not_used();
  index.write(*number);

  show_working_notice(program, WorkingNotice::kA);
  run_forms(program, forms);
}

}  // namespace karvent
