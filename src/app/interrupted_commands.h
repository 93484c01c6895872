// SPDX-License-Identifier: MIT
// Commands a kill cut short, put right from their journals at the next
// start, each in the data directory its journal names, and the journals
// that wait for a data directory, at DIR to it.
#pragma once

namespace karvent {

struct Program;

// At start-up, before data directory 1 becomes current. What was put right
// is said under the first main screen.
void put_right_interrupted_commands(Program& program);

// At DIR, once the chosen data directory is current: the journals that
// waited for it, and the message line says what became of each.
void put_right_journals_waiting_here(Program& program);

}  // namespace karvent
