// SPDX-License-Identifier: MIT
// The configuration lines of a catalogue copied from DOS: which command
// lines name DOS programs, and the file rewritten with new texts for some
// lines while every other byte of it stays as it was.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "catalogue/config_file.h"

namespace karvent {

// Where the text of each of the eleven lines lies in the file's bytes
// (without its line end), by the reader's own rules: a line ends at a
// carriage return, a line feed right after it goes with it. The file must
// hold eleven lines (parse_config_lines says whether it does).
struct ByteSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};
using ConfigLineSpans = std::array<ByteSpan, kConfigLineCount>;
ConfigLineSpans config_line_spans(std::string_view bytes);

// The file with the text of line k (1 to 11) replaced by new_lines[k] (the
// bytes to write, UTF-8); line ends, the other lines and whatever follows
// line 11 stay byte for byte.
std::string with_lines_replaced(std::string_view bytes, const std::map<int, std::string>& new_lines);

// Whether a program of that name can be started from PATH (a name holding
// a slash is taken as a path).
using ProgramFinder = std::function<bool(std::string_view)>;
bool program_on_path(std::string_view name);

// A command line (1 to 4, UTF-8) that names a DOS program: its
// program word holds a backslash or a drive letter, or, for a line written
// without the shell's own syntax, names no program that `find` finds. An
// empty line names nothing, and a line using `$`, a backquote, a quote, `=`
// or `~`, or whose program word starts with "/" or ".", is taken for a
// Linux one.
bool names_dos_program(std::string_view line, const ProgramFinder& find);

}  // namespace karvent
