/*
 * Remembers which entries' working copies must not be overwritten, and drops a number once a check
 * finds its file gone.
 */
#include "entries/kept_texts.h"

#include <string>

#include "app/program.h"
#include "entries/sequence_failures.h"
#include "screen/prompts.h"

namespace karvent {

void keep_text(Program& program, int n) { program.kept_texts.insert(n); }

void forget_kept_text(Program& program, int n) { program.kept_texts.erase(n); }

bool holds_kept_text(Program& program, int n) {
  if (!program.kept_texts.contains(n)) return false;
  if (working_copy_exists(n)) return true;
  // Once dropped, a file that later appears under this number does not count as kept.
  forget_kept_text(program, n);  // the user has moved it away
  return false;
}

bool refused_for_kept_text(Program& program, std::initializer_list<int> numbers) {
  for (const int n : numbers) {
    // The first number held ends the search, so one message is shown.
    if (!holds_kept_text(program, n)) continue;
    const std::string digits = std::to_string(n);
    show_message(program, "   The file " + digits + " here holds a text that was not stored; E " + digits +
                              " stores it.");
    return true;
  }
  return false;
}

}  // namespace karvent
