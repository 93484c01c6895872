// SPDX-License-Identifier: MIT
#include "app/dos_command.h"

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/program.h"
#include "entries/shell_forms.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

constexpr std::string_view kCommandPrompt = " DOS Command: ";
constexpr std::string_view kHitEnterPrompt = " HIT ENTER ";

}  // namespace

// The typed line is run as it stands, nothing added; an empty one starts the
// interpreter for interactive use. What it prints starts below the prompt.
void run_dos_command(Program& program) {
  set_colour(program, 14);
  program.console.locate(22, 1);
  // A letter the code page lacks would reach the interpreter as another.
  const std::optional<std::string> command_text = ask_field_in_code_page(program, kCommandPrompt, kLineBeyondCodePage);
  if (!command_text) return;
  // The interpreter takes no more than 124 characters, and a cut line would
  // be a different command: say so instead of running anything.
  if (!forms_fit(program, {*command_text})) return;
  run_shell(program, *command_text);
  program.console.locate(24, 21);
  ask_field(program, kHitEnterPrompt);
}

}  // namespace karvent
