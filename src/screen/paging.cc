// SPDX-License-Identifier: MIT
#include "screen/paging.h"

#include <algorithm>
#include <optional>

#include "catalogue/program.h"
#include "screen/prompts.h"

namespace karvent {

// Page down clamps at the capacity itself, not at the last full page, so the
// page after 964 shows entry 999 alone.
void page_down(Program& program) {
  program.first_shown_number = std::min(program.first_shown_number + kPageSize, kCapacity);
}

void page_up(Program& program) { program.first_shown_number = std::max(program.first_shown_number - kPageSize, 1); }

void choose_first_shown_number(Program& program) {
  const std::optional<int> number = ask_entry_number_on_prompt_line(program, " ENTER #: ");
  if (number) program.first_shown_number = *number;
}

}  // namespace karvent
