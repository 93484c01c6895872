// SPDX-License-Identifier: MIT
// karvent-cmd's standard input, output and error, each made when it is
// first used. Making a C++ stream sets up the whole locale, some thirty
// facets, which costs a start of karvent-cmd as much as all the rest it
// does before it becomes a program; a line that is a plain program makes
// none. (<iostream> is kept out: it makes its eight streams before main.)
#pragma once

#include <istream>
#include <ostream>

namespace karvent::cmd {

// Buffered, but for a terminal, as the C library's standard output is; what
// is buffered goes out at a flush and at the latest when the program ends.
std::ostream& standard_output();
// Unbuffered. Writing it, and reading standard_input() (buffered), flushes
// standard_output() first, as with std::cerr and std::cin: a message comes
// after the output before it, and a prompt before the reply.
std::ostream& standard_error();
std::istream& standard_input();

}  // namespace karvent::cmd
