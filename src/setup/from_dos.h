// SPDX-License-Identifier: MIT
// karvent --from-dos: converts, in place, a catalogue copied from DOS.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace karvent {

// `dos_directory`: the DOS directory the working directory was copied from
// ('C:\KARVENT'); guessed from the configuration when not given. Returns
// the exit status. `after_step`, where given, is called after each step of
// the change with its number (from 1), for a test that stops the run there.
int convert_from_dos(const std::optional<std::string>& dos_directory, std::ostream& out, std::ostream& err,
                     const std::function<void(int step)>& after_step = {});

}  // namespace karvent
