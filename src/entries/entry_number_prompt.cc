#include "entries/entry_number_prompt.h"

#include "app/program.h"
#include "screen/prompts.h"

namespace karvent {

std::optional<int> ask_file_number(Program& program) {
  for (;;) {
    set_colour(program, 14);
    program.console.locate(22, 1);
    const std::optional<int> number = ask_entry_number(program, kFileNumberPrompt);
    if (!number || (*number >= 1 && *number <= kCapacity)) return number;
  }
}

}  // namespace karvent
