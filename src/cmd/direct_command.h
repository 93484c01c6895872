// SPDX-License-Identifier: MIT
// A command text that /bin/sh would only split at blanks and start is
// started here instead, without a shell in between: the same program found
// by the same PATH lookup (dash's), the same arguments, environment and
// exit status, and for a command that cannot be found or run the same 127
// or 126 with a message naming it. Everything sh would do more with a text
// (expand, quote, redirect, run its own built-in) leaves it to sh.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karvent::cmd {

// The words of `text` when sh would do no more than split it at blanks and
// start the program its first word names; nullopt when the text holds a
// character sh treats specially, or its first word is an assignment, a
// reserved word or one of sh's own built-ins.
std::optional<std::vector<std::string>> simple_command_words(std::string_view text);

// Where sh would find the program `name`, or why it would not.
struct ProgramSearch {
  std::string path;  // empty when not found
  int error = 0;     // the errno sh reports for a name not found
};
ProgramSearch search_program(const std::string& name);

// What starting the words came to.
struct DirectOutcome {
  bool started = false;  // false: the text is sh's after all (see hand_back)
  int status = 0;
  std::string message;  // what sh would write on its standard error, for the caller to write there
};

// Starts the words and waits; a signal that ended the program is told in
// `message` as sh tells it. `started` is false where only sh can tell
// what happens (the file is not a program, a script without #! for one):
// the caller hands the text to sh as it stands.
DirectOutcome run_direct_and_wait(const std::vector<std::string>& words);

// Becomes the program in place of this process, for a text that nothing
// follows: the caller sees the program's own end, a signal that ended it
// included (sh would have waited, told of the signal and exited with
// 128 + its number). Returns only when it could not: `started` false as
// above, or the status and message sh would give.
DirectOutcome become_direct(const std::vector<std::string>& words);

}  // namespace karvent::cmd
