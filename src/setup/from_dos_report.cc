// SPDX-License-Identifier: MIT
#include "setup/from_dos_report.h"

namespace karvent {
namespace {

// Breaks UTF-8 text into lines that fit the terminal, counting characters instead of bytes.
// print_fitted() joins the prefix to the shown text first, so the prefix takes up room on the
// first line.
constexpr std::string_view kIndent = "    ";

// Bytes of the form 10xxxxxx continue a UTF-8 character; any other starts one, so the two bytes of
// "é" count once.
bool starts_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

std::size_t columns(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += starts_character(c) ? 1 : 0;
  return count;
}

// The byte offset after `room` characters (or the end).
std::size_t after_columns(std::string_view text, std::size_t room) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Returns only where a character starts, so a cut here never splits one: "aéb" with room 2
    // gives offset 3.
    if (starts_character(text[at]) && count++ == room) return at;
  }
  return text.size();
}

}  // namespace

std::vector<std::string> fitted_report_lines(std::string_view line) {
  std::vector<std::string> lines;
  std::string_view rest = line;
  while (true) {
    const std::string_view indent = lines.empty() ? "" : kIndent;
    const std::size_t room = kReportColumns - indent.size();
    if (columns(rest) <= room) {
      lines.push_back(std::string(indent) + std::string(rest));
      return lines;
    }
    const std::size_t limit = after_columns(rest, room);
    // The search includes the byte at limit, so a word that ends exactly at the last column stays
    // whole.
    std::size_t cut = rest.rfind(' ', limit);
    std::size_t next = cut;
    // With no blank to break at, or only blanks before it, the cut goes to the limit; otherwise an
    // empty line would come out.
    if (cut == std::string_view::npos || cut == 0 ||
        rest.substr(0, cut).find_first_not_of(' ') == std::string_view::npos) {
      cut = limit;
      next = limit;
    }
    lines.push_back(std::string(indent) + std::string(rest.substr(0, cut)));
    rest.remove_prefix(next);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
}

void print_fitted(std::ostream& out, std::string_view line, std::string_view prefix) {
  for (const std::string& fitted : fitted_report_lines(std::string(prefix) + shown_text(line))) out << fitted << '\n';
}

}  // namespace karvent
