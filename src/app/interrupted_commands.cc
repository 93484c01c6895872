// SPDX-License-Identifier: MIT
#include "app/interrupted_commands.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "catalogue/data_directory.h"
#include "app/data_directory_switch.h"
#include "catalogue/program.h"
#include "base/cp437.h"
#include "base/files.h"
#include "base/own_files.h"
#include "entries/journal_replay.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

// The journal's data directory made current, where it can be: it exists,
// and no other catalogue holds its index.
bool enter_directory_of(Program& program, const JournalPlan& plan) {
  // Both refusals come before the program's fields are set, so after a false the current
  // directory, archive path and index are as they were.
  if (holds_shell_expansion(plan.data_directory) || missing_directory(plan.data_directory)) return false;
  if (open_index_of(program, plan.data_directory)) return false;
  program.current_data_directory = plan.data_directory;
  // The path comes from the journal's plan, not worked out again from the directory.
  program.data_archive_path = plan.archive_path;
  return true;
}

}  // namespace

void put_right_interrupted_commands(Program& program) {
  remove_private_folders_left();
  for (const InterruptedCommand& command : interrupted_commands()) {
    // A journal whose directory cannot be entered is set aside instead of being put right, and
    // either way gives a message.
    const std::string message =
        enter_directory_of(program, command.contents.plan) ? put_right(program, command) : set_aside(program, command);
    // Queued, since the first main screen is not drawn yet and drawing it clears the screen.
    program.messages_after_main_screen.push_back(message);
  }
}

void put_right_journals_waiting_here(Program& program) {
  for (const InterruptedCommand& command : interrupted_commands()) {
    // Journals of other directories are passed over untouched.
    if (!same_data_directory(command.contents.plan.data_directory, program.current_data_directory)) continue;
    const std::string archive_path = program.data_archive_path;
    // put_right works with the archive path the journal recorded; the current one is put back
    // before the message is shown and the next journal is looked at.
    program.data_archive_path = command.contents.plan.archive_path;
    const std::string message = put_right(program, command);
    program.data_archive_path = archive_path;
    show_message(program, message);
  }
}

}  // namespace karvent
