// SPDX-License-Identifier: MIT
#include "search/results_screen.h"

#include <string_view>

#include "catalogue/program.h"
#include "screen/list_page.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

// Shows hits a screenful at a time and waits for the user between screens. The constructor draws
// the headings, add prints a line and changes screens after the fourteenth, and the caller closes
// with finish or ask_at_end. The count on the screen and found_ together tell finish whether
// anything is still waiting to be read.
constexpr int kResultsPromptRow = 23;
constexpr int kResultsPromptColumn = 10;
constexpr int kHitsPerScreen = 14;  // rows 7 to 20

constexpr std::string_view kResultsPrompt = "            HIT Enter to continue: ";
constexpr std::string_view kColumnHeading = "      Number           Description";

}  // namespace

ResultsScreen::ResultsScreen(Program& program) : program_(program) { start_screen(); }

void ResultsScreen::add(std::string_view hit_line, std::string_view text_line) {
  program_.console.print(hit_line);
  program_.console.print_utf8(text_line);
  program_.console.end_line();
  found_ = true;
  // The wait comes with the hit that fills the screen, not with the next one.
  if (++hits_on_screen_ < kHitsPerScreen) return;
  wait_at_prompt();
  hits_on_screen_ = 0;
  start_screen();
}

void ResultsScreen::finish() {
  // With 15 hits the last screen holds one, so it waits. With 14 the wait has already happened in
  // add; with none, found_ is false and the empty screen still waits.
  if (hits_on_screen_ > 0 || !found_) wait_at_prompt();
}

std::string ResultsScreen::ask_at_end(std::string_view prompt) {
  // Where the continue prompt's words start.
  const int column = kResultsPromptColumn + static_cast<int>(kResultsPrompt.find_first_not_of(' '));
  set_colour(program_, 14);
  program_.console.locate(kResultsPromptRow, column);
  program_.console.print(std::string(static_cast<size_t>(kScreenColumns - column), ' '));
  program_.console.locate(kResultsPromptRow, column);
  return ask_line(program_, prompt);
}

void ResultsScreen::start_screen() {
  show_header_line(program_);
  set_colour(program_, 3);
  program_.console.end_line();
  program_.console.end_line();
  program_.console.print_line(kColumnHeading);
  program_.console.end_line();
}

void ResultsScreen::wait_at_prompt() {
  set_colour(program_, 14);
  program_.console.locate(kResultsPromptRow, kResultsPromptColumn);
  ask_field(program_, kResultsPrompt);
}

}  // namespace karvent
