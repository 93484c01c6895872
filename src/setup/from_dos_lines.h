// SPDX-License-Identifier: MIT
// What becomes of each line of KARVENT.CFG: the DOS programs of lines 1 to
// 4 replaced by the Linux defaults, the DOS paths of lines 7 to 11 placed
// in this folder, the DOS end-of-file bytes dropped.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "setup/from_dos_paths.h"
#include "setup/from_dos_plan.h"

namespace karvent {

// Reads KARVENT.CFG (in any case) of the working directory into the plan;
// fails where there is none.
void find_config_file(Plan& plan);

// The command lines (1 to 4) that name DOS programs, with their Linux
// lines, in plan.new_command_lines.
void plan_command_lines(Plan& plan);

// The DOS directory this folder was: given, or guessed from its name (and
// the guess printed on `out`).
std::optional<DosDirectory> folder_origin(const Plan& plan, const std::optional<DosDirectory>& given,
                                          std::ostream& out);

// The data directory lines written as DOS paths, placed in this folder
// where `folder` is known and they lie in it, else noted as unmapped.
void plan_directory_lines(Plan& plan, const std::optional<DosDirectory>& folder);

// The data directory lines as the catalogue will read them once the
// configuration is rewritten, each once.
std::vector<std::string> directories_after_mapping(const Plan& plan);

// Lines 3 and 4 follow the archives left after the run: they become the
// zip lines where every archive is zip then (those that name DOS programs,
// and both where an archive changes its format), and stay where one
// archive must stay as it is.
void plan_lines_3_and_4(Plan& plan);

}  // namespace karvent
