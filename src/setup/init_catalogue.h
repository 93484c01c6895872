// karvent --init: a new catalogue in the working directory.
#pragma once

#include <ostream>

namespace karvent {

// Writes KARVENT.CFG with the default lines, makes the five data directories
// and, in each, an index initialised as SET leaves it and its kill file.
// Refuses, changing nothing, where a catalogue is already there. Returns the
// exit status.
int init_catalogue(std::ostream& out, std::ostream& err);

}  // namespace karvent
