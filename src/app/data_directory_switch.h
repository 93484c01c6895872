// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "base/problem.h"

namespace karvent {

struct Program;

// DIR: makes one of the five configured data directories the current one and
// opens its index file.
void switch_data_directory(Program& program);

// Start-up: data directory k (1 to 5) becomes the current one, with its
// archive path and its index open. Every failure is fatal: a DOS path or a
// missing directory 76, a text the shell would expand 64, an index in use
// by another catalogue 70.
void enter_data_directory(Program& program, int k);

// The index of the data directory `directory` open as the program's (the
// one open kept where it is that file already); where another catalogue
// holds it, the problem says so, and the index is as it was.
std::optional<Problem> open_index_of(Program& program, const std::string& directory);

}  // namespace karvent
