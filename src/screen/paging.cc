#include "screen/paging.h"

#include <algorithm>

#include "app/program.h"
#include "screen/prompts.h"

namespace karvent {

// Page down clamps at the capacity itself, not at the last full page, so the
// page after 964 shows entry 999 alone.
void page_down(Program& program) {
  program.first_shown_number = std::min(program.first_shown_number + kPageSize, kCapacity);
}

void page_up(Program& program) { program.first_shown_number = std::max(program.first_shown_number - kPageSize, 1); }

void choose_first_shown_number(Program& program) {
  for (;;) {
    set_colour(program, 14);
    program.console.locate(22, 1);
    const auto number = ask_entry_number(program, " ENTER #: ");
    if (!number) return;
    if (*number >= 1 && *number <= kCapacity) {
      program.first_shown_number = *number;
      return;
    }
  }
}

}  // namespace karvent
