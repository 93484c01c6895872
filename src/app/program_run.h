// SPDX-License-Identifier: MIT
// One run of the catalogue: start-up, the command loop, shutdown, and the
// fatal error exit where every failure ends.
#pragma once

#include <string>

#include "base/fatal_error.h"

namespace karvent {

struct Program;

// Reads the configuration, opens the index of data directory 1, shows the
// banner and the colour prompt, then runs the command loop until Q.
void run_program(Program& program);

// After Q, end of input or a stop signal: the index closed, the terminal's
// colours back, the screen cleared.
void shut_down(Program& program);

// Shows the error number and the hint on rows 5 to 7, runs the index
// existence test through the command interpreter on row 10, and from row 12
// the failure's own advice: its cause and fix. Never fails itself: an
// interpreter that cannot start leaves the test out, with a line that says
// so. Returns the exit status: the error number itself, so that no script
// takes the failure for success.
int fatal_error_exit(Program& program, const FatalError& failure);

// The fatal error exit's one line for standard error, in UTF-8 and without
// escape codes: the error number and the first line of the advice.
std::string fatal_error_line(const FatalError& failure);

// The test that the fatal error exit hands to the interpreter.
std::string index_existence_test(const std::string& index_path);

}  // namespace karvent
