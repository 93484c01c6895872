#include "entries/entry_commands.h"

namespace karvent {

// Not built yet: the command loop redraws as for an unrecognised reply.
void copy_entry(Program&) {}

}  // namespace karvent
