// SPDX-License-Identifier: MIT
// The results screen of S, which F and R share: the header line, the column
// heading, 14 hit lines a screen (rows 7 to 20) and the continue prompt on
// row 23 after each full screen and after the last (R asks its question
// there instead).
#pragma once

#include <string>
#include <string_view>

namespace karvent {

struct Program;

class ResultsScreen {
 public:
  // Draws the first screen's headings.
  explicit ResultsScreen(Program& program);

  // One hit line, ended, and after it `text_line` in its own letters
  // (UTF-8); a full screen waits at the prompt and starts anew.
  void add(std::string_view hit_line, std::string_view text_line = {});
  // After the last hit: the prompt, unless a screen break right after the
  // last hit left only the headings, for hits the user has already seen.
  void finish();
  // After the last hit, in the place of the continue prompt: the question,
  // its earlier reply blanked where it is asked again; the typed line.
  std::string ask_at_end(std::string_view prompt);

 private:
  void start_screen();
  void wait_at_prompt();

  Program& program_;
  int hits_on_screen_ = 0;
  bool found_ = false;
};

}  // namespace karvent
