// SPDX-License-Identifier: MIT
// The DOS paths of --from-dos on any text. The input is the DOS directory
// the folder was, a line feed, then a data directory line (both code page
// 437). Whatever they hold, a line is placed inside the folder or left with
// a reason, and a placed line is a Linux path below the folder that no
// longer reads as DOS.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/data_directory.h"
#include "fuzz_check.h"
#include "setup/from_dos_paths.h"

namespace karvent {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

void check_parts(std::string_view text) {
  const DosPath path = parse_dos_path(text);
  for (const std::string& name : path.names) {
    FUZZ_REQUIRE(!name.empty());
    for (const char c : name) FUZZ_REQUIRE(!is_separator(c));
  }
  for (const char c : path.file_prefix) FUZZ_REQUIRE(!is_separator(c));
  FUZZ_REQUIRE(path.drive.size() <= 1);
}

// Written out and read again, a directory is the same directory.
void check_directory_text(std::string_view text) {
  const std::optional<DosDirectory> directory = parse_dos_directory(text);
  if (!directory) return;
  for (const std::string& name : directory->names) FUZZ_REQUIRE(name != "." && name != "..");
  const std::optional<DosDirectory> again = parse_dos_directory(dos_directory_text(*directory));
  FUZZ_REQUIRE(again && again->drive == directory->drive && again->names == directory->names);
}

// Every directory below the folder is there, under its name in lower case.
std::optional<std::string> every_directory(const std::string&, const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

void check_mapping(std::string_view folder_text, std::string_view line) {
  const std::optional<DosDirectory> folder = parse_dos_directory(folder_text);
  if (!folder) return;
  const LineMapping mapping = map_data_directory(line, *folder, every_directory);
  if (!mapping.linux_line) {
    FUZZ_REQUIRE(!mapping.reason.empty());
    return;
  }
  const std::string& linux_line = *mapping.linux_line;
  FUZZ_REQUIRE(!is_dos_path(linux_line));
  FUZZ_REQUIRE(!linux_line.starts_with('/'));
  // No part of it climbs out of the folder or stands for it.
  std::vector<std::string> parts{""};
  for (const char c : linux_line) {
    if (c == '/') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
    FUZZ_REQUIRE(!parts[k].empty() && parts[k] != "." && parts[k] != "..");
  }
  FUZZ_REQUIRE(parts.back() != "." && parts.back() != "..");
}

// The folder's own path is the empty line, and a directory right below it
// its name with a slash.
void check_folder_lines(std::string_view folder_text) {
  const std::optional<DosDirectory> folder = parse_dos_directory(folder_text);
  if (!folder) return;
  const std::string own = dos_directory_text(*folder) + "\\";
  FUZZ_REQUIRE(map_data_directory(own, *folder, every_directory).linux_line == "");
  FUZZ_REQUIRE(map_data_directory(own + "NOTES\\", *folder, every_directory).linux_line == "notes/");
}

// A line the folder was guessed from lies inside it: it can be left only
// for what it holds below the folder.
void check_guess(std::string_view folder_name, std::string_view line) {
  const std::optional<DosDirectory> guess = guess_dos_directory({std::string(line)}, folder_name);
  if (!guess) return;
  FUZZ_REQUIRE(!guess->names.empty());
  const LineMapping mapping = map_data_directory(line, *guess, every_directory);
  if (mapping.linux_line) return;
  FUZZ_REQUIRE(mapping.reason.find("not inside") == std::string::npos);
  FUZZ_REQUIRE(mapping.reason.find("drive") == std::string::npos);
}

}  // namespace
}  // namespace karvent

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_feed = input.find('\n');
  const std::string_view folder = input.substr(0, line_feed);
  const std::string_view line = line_feed == std::string_view::npos ? std::string_view() : input.substr(line_feed + 1);
  karvent::check_parts(folder);
  karvent::check_parts(line);
  karvent::check_directory_text(folder);
  karvent::check_mapping(folder, line);
  karvent::check_folder_lines(folder);
  karvent::check_guess(folder, line);
  return 0;
}
