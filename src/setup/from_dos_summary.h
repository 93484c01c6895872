// SPDX-License-Identifier: MIT
// What --from-dos says at the end of a run: each archive's texts and the
// members it left alone, each configuration line changed or left, what is
// missing, how to undo it all, and the exit status that sums it up.
#pragma once

#include <filesystem>
#include <ostream>

#include "setup/from_dos_archive.h"
#include "setup/from_dos_journal.h"
#include "setup/from_dos_plan.h"

namespace karvent {

void print_undo(const Journal& journal, std::ostream& out);
void report_texts(const ArchiveTexts& texts, const std::filesystem::path& target, std::ostream& out);
// Why lines 3 and 4 stay, and with them every archive of another format.
void report_what_stays(const Plan& plan, std::ostream& out);
void report_config_lines(const Plan& plan, std::ostream& out);
void report_unmapped_lines(const Plan& plan, std::ostream& out);
void report_findings(const Plan& plan, std::ostream& out);

// 0, or 1 where a problem named above is not solved (a line left as a DOS
// path makes the catalogue stop when it comes to it), said on `err`.
int final_status(const Plan& plan, bool folder_known, std::ostream& err);

}  // namespace karvent
