// SPDX-License-Identifier: MIT
// --versions, --show --kept and --prune-versions: the versions a data
// directory keeps, asked from the shell. The first two only read and take
// no lock; pruning takes the data directory's index lock, so that it never
// runs beside a catalogue that could be keeping a version.
#pragma once

#include <ostream>
#include <string>

namespace karvent {

// One line a version of entry n, newest first, then the space all versions
// of the data directory take. 0 where n has versions, 1 where none.
int print_versions(const std::string& data_directory, int n, std::ostream& err);

// The version `k_or_name` of entry n on standard output, byte for byte; 1
// where there is no such version.
int show_kept_version(const std::string& data_directory, int n, const std::string& k_or_name, std::ostream& err);

// Removes every version older than `days` days but the newest of each
// entry, and what an interrupted keep left half written; says how many
// went and what remains.
int prune_versions(const std::string& data_directory, int days, std::ostream& err);

}  // namespace karvent
