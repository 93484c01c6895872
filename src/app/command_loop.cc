// SPDX-License-Identifier: MIT
#include "app/command_loop.h"

#include <string>
#include <utility>
#include <vector>

#include "app/command_table.h"
#include "catalogue/program.h"
#include "base/ascii.h"
#include "screen/list_page.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

constexpr std::string_view kCommandPrompt = "Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ";

// The reply is upper-cased, then compared whole with each table entry, so "du" runs DU and is not
// taken for D. A reply that matches no entry, an empty one included, runs nothing and returns to
// the loop.
void run_command(Program& program, const std::string& reply) {
  const std::string command_text = upper_cased(reply);
  for (const Command& command : command_table()) {
    if (command.text == command_text) {
      command.run(program);
      return;
    }
  }
}

}  // namespace

void draw_main_screen(Program& program) {
  program.console.clear();
  draw_list_page(program);
  show_title_line(program);
}

void command_loop(Program& program) {
  for (;;) {
    if (program.redraw) {
      program.redraw = false;
      draw_main_screen(program);
      // What the start found a kill left, and put right.
      for (const std::string& message : std::exchange(program.messages_after_main_screen, {})) {
        // The list was emptied before the first message is shown, so a later redraw does not show
        // them again.
        show_message(program, message);
      }
    }
    set_colour(program, 7);
    program.console.locate(23, 1);
    set_colour(program, 15);
    run_command(program, ask_field(program, kCommandPrompt));
    // Tested before the redraw, so quitting leaves without drawing the main screen once more.
    if (program.quit) return;
    draw_main_screen(program);
    // Printing the blanks moves the cursor, so the next round places it on row 23 again before it
    // asks.
    program.console.locate(23, 1);
    program.console.print_line(std::string(73, ' '));
  }
}

}  // namespace karvent
