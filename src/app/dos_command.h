// SPDX-License-Identifier: MIT
#pragma once

namespace karvent {

struct Program;

// O: runs one typed command line through the command interpreter.
void run_dos_command(Program& program);

}  // namespace karvent
