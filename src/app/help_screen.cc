// SPDX-License-Identifier: MIT
#include "app/help_screen.h"

#include <string_view>

#include "catalogue/program.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

// The heading takes row 1 and the empty line after it row 2, which is why the list starts on row
// 3.
constexpr std::string_view kHelpHeading = "    * * * * * * * * *   HELP SCREEN   * * * * * * * * * *";

// Rows 3 to 21; the V line keeps the ten blanks it has always ended with.
constexpr std::string_view kHelpLines[] = {
    "  D .......   Move 'down' one display screen",
    "  U .......   Move 'up' one display screen",
    "  N .......   Change the display screen to begin with the desired number",
    "  E .......   Edit a file.  Edit the index description and update the file",
    "  V .......   View a file  (No updates are saved)          ",
    "  DU ......   Description update ONLY.  Change the karvent description",
    "  C .......   Copy 1 file to another.  First file must be active and",
    "              second file must be inactive",
    "  M .......   Move a file to another location. (Kills the first file)",
    "  S .......   Search the karvent descriptions",
    "  I .......   Import a text file into the karvent system",
    "  X .......   Export a file out to a user named file",
    "  K .......   Kill a file.  Delete a file and make it inactive.",
    "  DIR......   Optional..change to additional data subdirectories",
    "  SET......   This will first create a kill.fil used to kill old files.",
    "              Next the index description file is initialized.",
    "  O .......   Other:  This command lets you enter a DOS command",
    "  H .......   Help screen for the program commands",
    "  Q .......   Quit the program",
};

}  // namespace

// Draws from top to bottom, setting each colour just before the text it applies to. The list is
// written out by hand and not built from command_table(), so a command added there does not appear
// here by itself.
void show_help(Program& program) {
  program.console.clear();
  set_colour(program, 2);
  program.console.print_line(kHelpHeading);
  program.console.end_line();
  set_colour(program, 3);
  for (const std::string_view line : kHelpLines) program.console.print_line(line);
  // The nineteen lines end on row 21. One more would still fit on row 22, but a second would land
  // on row 23, where the prompt is written.
  program.console.locate(23, 1);
  set_colour(program, 14);
  // The reply is dropped: whatever is typed before Enter is not run as a command, and command_loop
  // then draws the main screen again.
  ask_field(program, "                        HIT Enter to continue ");
}

}  // namespace karvent
