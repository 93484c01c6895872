// SPDX-License-Identifier: MIT
// --find, --list, --show, --versions and --prune-versions: the catalogue of
// the working directory asked from the shell. All but the last only read:
// no lock is taken, so they work while a catalogue runs on the same files.
#pragma once

#include <ostream>

#include "app/command_line.h"

namespace karvent {

// Runs the query of `command_line` (kFind, kList, kShow, kVersions or
// kPruneVersions); what it finds goes to standard output, each failure to
// `err` naming the file and the cause. Returns the exit status: 0, 1 where
// --find finds nothing, --show has no such text or --versions no version,
// the catalogue's error number where a file cannot be read.
int run_query(const CommandLine& command_line, std::ostream& err);

}  // namespace karvent
