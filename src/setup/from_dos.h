// karvent --from-dos: converts, in place, a catalogue copied from DOS.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace karvent {

// `dos_directory`: the DOS directory the working directory was copied from
// ('C:\KARVENT'); guessed from the configuration when not given. Returns
// the exit status.
int convert_from_dos(const std::optional<std::string>& dos_directory, std::ostream& out, std::ostream& err);

}  // namespace karvent
