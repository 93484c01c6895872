// SPDX-License-Identifier: MIT
// The next start after a kill: the journal a command left (journal.h) is
// put right in the data directory it names.
//
// Records are put back where the archive does not hold what they promise:
// the working copy that the command stored, judged by the member's bytes
// (read in place from a zip archive; for another archiver, what the
// configured extract makes in a private folder, whatever its status).
// Where that cannot be judged, by the journal's steps: the records go back
// only where no store had ended; after one had, the steps left are run from
// the journal's texts. A working copy that an editor or an import may have
// changed, and that is not as it was made, is parked as interrupted for its
// entry; every other working copy of the command goes, since its text
// still exists. A store cut between zip removing the archive and renaming
// its new one in is finished first.
//
// Where the journal's data directory cannot be reached, the journal waits
// under a name of its own (KARVENT-P1.JNL, ...), and until it is put right
// every command on an entry or a working copy it names is refused.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "entries/journal.h"

namespace karvent {

struct Program;

constexpr std::string_view kPendingJournalStem = "KARVENT-P";  // KARVENT-P1.JNL, KARVENT-P2.JNL, ...

struct InterruptedCommand {
  std::string file;  // its name in the working directory
  JournalContents contents;
};

// KARVENT.JNL and the journals that wait, in the working directory. One
// that cannot be read stops the start with FatalError, naming it.
std::vector<InterruptedCommand> interrupted_commands();

// Whether `name` is one of those journals' names.
bool is_journal_name(std::string_view name);

// In the program's current data directory, which must be the journal's:
// puts the command right, removes its journal and gives back the message
// line's words on what each entry is now.
std::string put_right(Program& program, const InterruptedCommand& command);

// The journal waits under a name of its own; the message says so.
std::string set_aside(Program& program, const InterruptedCommand& command);

// True, after saying so, where a waiting journal names one of these
// working copies, or one of these entries of the current data directory.
bool refused_for_pending_journal(Program& program, std::initializer_list<int> numbers);

// Where a kill left a private folder of the catalogue's in the working
// directory, it goes (none runs while the working directory is locked).
void remove_private_folders_left();

}  // namespace karvent
