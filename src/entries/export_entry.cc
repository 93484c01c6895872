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

constexpr std::string_view kInactive = "    File is inactive...... try again";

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

std::string ask_outgoing_name(Program& program) {
  program.console.locate(22, 1);
  program.console.print_line(kClearingLine);
  program.console.locate(22, 1);
  return ask_field(program, " Name/path of the outgoing file: ");
}

}  // namespace

// Only reads: the index and the data archive stay as they were.
void export_entry(Program& program) {
  const std::optional<int> number = ask_outgoing_number(program);
  if (!number) return;
  program.index.read(*number);
  if (program.index.status() == 'N') {
    show_message(program, kInactive);
    return;
  }
  const std::string outgoing_name = ask_outgoing_name(program);
  if (outgoing_name.empty()) return;
  const std::vector<std::string> forms{extract_form(program, *number), export_form(*number, outgoing_name),
                                       delete_form(*number)};
  if (!forms_fit(program, forms)) return;

  show_working_notice(program, WorkingNotice::kA);
  run_forms(program, forms);
}

}  // namespace karvent
