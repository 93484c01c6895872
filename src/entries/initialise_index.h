// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "base/own_files.h"

namespace karvent {

struct Program;

constexpr std::string_view kKillFileText = "...\r\n";

// SET: writes the kill file, then after two confirmations marks all 999
// entries inactive, showing a running count.
void initialise_index(Program& program);

// Creates or replaces the current data directory's kill file.
void write_kill_file(const Program& program);
// The same for the data directory text `directory` (code page 437).
void write_kill_file_into(const std::string& directory);

}  // namespace karvent
