#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "entries/description_dialogue.h"
#include "entries/entry_commands.h"
#include "entries/entry_number_prompt.h"
#include "entries/shell_forms.h"

namespace karvent {
namespace {

std::vector<std::string> edit_sequence(const Program& program, int n) {
  return {extract_form(program, n), edit_form(program, n), store_form(program, n), delete_form(n),
          delete_leftovers_form(n)};
}

// Every entry never described, or made inactive by SET, K or M, carries
// "...... Not used"; a text the user typed normally does not.
bool waits_for_a_description(const Program& program) {
  return program.index.description().find("Not used") != std::string::npos;
}

// The dialogue of an entry still "Not used". False when the user quit it:
// then nothing is written and nothing runs. Otherwise the entry is made
// active and its record written, even when the description stays.
bool describe_entry(Program& program, int n) {
  const std::string reply = ask_update_description(program);
  if (!reply.empty() && (reply.front() == 'Q' || reply.front() == 'q')) return false;
  std::string new_description;
  if (reply != "N" && reply != "n") new_description = read_new_description(program);
  if (program.index.status() == 'N') program.index.set_status('Y');
  if (!new_description.empty()) program.index.set_description(new_description);
  program.index.write(n);
  return true;
}

}  // namespace

void edit_entry(Program& program) {
  const std::optional<int> n = ask_file_number(program);
  if (!n) return;
  program.index.read(*n);
  // Checked before the dialogue, so that a description is never typed for
  // an edit that could not run.
  const std::vector<std::string> forms = edit_sequence(program, *n);
  if (!forms_fit(program, forms)) return;
  if (waits_for_a_description(program) && !describe_entry(program, *n)) return;
  program.console.clear();
  run_forms(program, forms);
}

}  // namespace karvent
