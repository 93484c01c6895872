#include "app/dos_command.h"

namespace karvent {

// Not built yet: the command loop redraws as for an unrecognised reply.
void run_dos_command(Program&) {}

}  // namespace karvent
