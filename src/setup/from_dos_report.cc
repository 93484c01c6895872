// SPDX-License-Identifier: MIT
#include "setup/from_dos_report.h"

namespace karvent {
namespace {

constexpr std::string_view kIndent = "    ";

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
    if (starts_character(text[at]) && count++ == room) return at;
  }
  return text.size();
}

// The length of the printable UTF-8 character at `at`: no C1 control, no
// overlong form, no surrogate; 0 where there is none.
std::size_t printable_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0; };
  const auto continuation = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
  const unsigned char lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) return lead == 0xC2 && byte(1) < 0xA0 ? 0 : 2;
  if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0)) return 0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
    if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90)) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

std::string shown_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = printable_length(text, at);
    if (length > 0) {
      shown.append(text, at, length);
      at += length;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[at++]);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    }
  }
  return shown;
}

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
    std::size_t cut = rest.rfind(' ', limit);
    std::size_t next = cut;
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
