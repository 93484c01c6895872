// SPDX-License-Identifier: MIT
// karvent --init: a new catalogue in the working directory.
#pragma once

#include <functional>
#include <ostream>

namespace karvent {

// Called after each change --init makes on the disk, with its count from 1,
// so that a test can stop the run there as a kill would, or fail it there.
using InitStepHook = std::function<void(int step)>;

// Writes KARVENT.CFG with the default lines, makes the five data directories
// and, in each, an index initialised as SET leaves it and its kill file.
// Refuses, changing nothing, where a catalogue is already there (its
// configuration, an index, an archive KARDATA of any format), a data
// directory or kill file is a symbolic link, or a kill file it did not
// make is there. A failure takes back what it
// made; a run killed half-way leaves nothing that stops the next run, which
// finishes the catalogue. Returns the exit status.
int init_catalogue(std::ostream& out, std::ostream& err, const InitStepHook& after_step = {});

}  // namespace karvent
