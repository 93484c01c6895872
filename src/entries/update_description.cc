// SPDX-License-Identifier: MIT
#include <optional>
#include <string>

#include "catalogue/program.h"
#include "entries/description_dialogue.h"
#include "entries/entry_commands.h"
#include "entries/entry_number_prompt.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

constexpr int kPromptRow = 2;  // the empty row under the title line
constexpr int kPromptColumn = 52;
constexpr std::string_view kPromptRoom = "                            ";  // columns 52 to 79

// Asked once: a number out of range ends the command, unlike E and V.
std::optional<int> ask_number_under_title(Program& program) {
  set_colour(program, 14);
  program.console.locate(kPromptRow, kPromptColumn);
  program.console.print_line(kPromptRoom);
  program.console.locate(kPromptRow, kPromptColumn);
  const std::optional<int> n = ask_entry_number(program, kFileNumberPrompt);
  if (!n || *n < 1 || *n > kCapacity) return std::nullopt;
  return n;
}

}  // namespace

// Changes the description of an active entry and nothing else: no shell
// command runs, the status flag stays. Only an exact "Y" or "y" goes on.
void update_description(Program& program) {
  const std::optional<int> n = ask_number_under_title(program);
  if (!n) return;
  IndexRecord record = program.index.read_record(*n);
  if (record.inactive()) {
    show_message(program, kFileInactive);
    return;
  }
  if (!is_yes(ask_update_description(program, record))) return;
  const std::string new_description = read_new_description(program);
  if (!new_description.empty()) record.set_description(new_description);
  program.index.write_record(*n, record);
}

}  // namespace karvent
