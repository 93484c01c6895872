// SPDX-License-Identifier: MIT
// How a function says what went wrong, the same way everywhere:
//
// - A failure that ends the run (a file that cannot be read or written, an
//   interpreter that cannot be started, memory) is thrown as FatalError,
//   carrying its error number, and caught once, in main.
// - Anything else that can go wrong and that the caller goes on from (a
//   lock another holds, an archive that is not a zip archive, a step of a
//   command that failed) is given back as std::optional<Problem>: nothing
//   where all went well, the problem in words otherwise.
//
// A std::optional of anything else only ever means a value that may be
// missing (a path not found, an answer not given).
#pragma once

#include <string>

namespace karvent {

struct Problem {
  std::string text;  // one line, as it is shown
};

}  // namespace karvent
