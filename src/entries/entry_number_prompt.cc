// SPDX-License-Identifier: MIT
#include "entries/entry_number_prompt.h"

#include "screen/prompts.h"

namespace karvent {

// Asks with the fixed file-number prompt and passes the answer on unchanged.
std::optional<int> ask_file_number(Program& program) {
  return ask_entry_number_on_prompt_line(program, kFileNumberPrompt);
}

}  // namespace karvent
