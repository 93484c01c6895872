// SPDX-License-Identifier: MIT
#include "setup/from_dos_lines.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "base/own_files.h"
#include "base/whole_files.h"
#include "catalogue/data_directory.h"
#include "setup/from_dos_config.h"
#include "setup/from_dos_report.h"

namespace karvent {
namespace {

constexpr char kDosEndOfFile = '\x1a';

// A DOS editor writes Ctrl+Z at the end of its file, and some at the end of
// each line; the catalogue would take it for a character of the line.
void drop_end_of_file_bytes(Plan& plan) {
  // The spans are offsets into the bytes as read, so config_bytes must stay untouched until the
  // loop is over; the result is built apart in `cleaned`.
  const ConfigLineSpans spans = config_line_spans(plan.config_bytes);
  std::string cleaned;
  std::size_t copied = 0;
  for (int k = 1; k <= kConfigLineCount; ++k) {
    const ByteSpan span = spans[static_cast<std::size_t>(k - 1)];
    std::size_t end = span.end;
    while (end > span.begin && plan.config_bytes[end - 1] == kDosEndOfFile) --end;
    if (end == span.end) continue;
    plan.end_of_file_lines.push_back(k);
    // Copies from the end of the last cut up to this one, line ends included. With "AB", two
    // Ctrl+Z and then CR LF, the span is 0 to 4 and `end` is 2: "AB" is copied, and copying goes
    // on at 4 with the CR LF.
    cleaned.append(plan.config_bytes, copied, end - copied);
    copied = span.end;
    // The last line read may end at the end of the file; it stays a line.
    if (span.end == plan.config_bytes.size() && k == kConfigLineCount && end == span.begin) cleaned += "\r\n";
  }
  if (plan.end_of_file_lines.empty()) return;
  cleaned.append(plan.config_bytes, copied);
  plan.config_bytes = std::move(cleaned);
  plan.config_cleaned = true;
}

// A command line as the shell will get it, in the file system's encoding:
// its bytes where they are UTF-8 (a line written on Linux may name what code
// page 437 cannot), else the UTF-8 of its code page 437.
std::string command_line_as_run(const Plan& plan, int k) {
  const ByteSpan span = config_line_spans(plan.config_bytes)[static_cast<std::size_t>(k - 1)];
  std::string bytes = plan.config_bytes.substr(span.begin, span.end - span.begin);
  std::erase(bytes, '\0');
  return is_valid_utf8(bytes) ? bytes : cp437_to_utf8(bytes);
}

bool has_dos_directory_line(const Plan& plan) {
  for (int k = kFirstDirectoryLine; k <= kConfigLineCount; ++k) {
    if (is_dos_path(plan.lines[static_cast<std::size_t>(k - 1)])) return true;
  }
  return false;
}

// What to write in a line that names a place this folder does not hold.
std::string fix_for_line(int k, const std::string& text, const std::optional<DosDirectory>& folder) {
  const std::string line = "Line " + std::to_string(k) + " names " + text;
  const DosPath path = parse_dos_path(utf8_to_cp437(text));
  // Floppies are tested before `folder`, as their advice holds even where the folder's DOS
  // directory is unknown.
  if (path.drive == "A" || path.drive == "B") {
    return line + ", a floppy disk. Write an empty line there, or a folder such as backup/.";
  }
  if (!folder) return line + ". Give the DOS directory this folder was, or write an empty line there.";
  // Drives are compared only where both are known; a path without a drive falls through to the
  // last advice.
  if (!path.drive.empty() && !folder->drive.empty() && path.drive != folder->drive) {
    return line +
           ", on another drive. Copy that folder into this one and write its name there (such as data/), "
           "or write an empty line.";
  }
  return line + ". Make that folder here and write its name there (such as notes/), or write an empty line.";
}

}  // namespace

void find_config_file(Plan& plan) {
  const std::string path = cp437_to_utf8(own_file_path("", kConfigFileName));
  if (!is_regular_file(path)) {
    fail("There is no KARVENT.CFG (in any case) in " + working_folder().string() + ".",
         "Run karvent --from-dos in the folder copied from DOS, the one that holds its KARVENT.CFG.");
  }
  plan.config_path = path;
  plan.config_bytes = read_whole_file(plan.config_path);
  plan.lines = parse_config_lines(plan.config_bytes);
  drop_end_of_file_bytes(plan);
  // Parsed again because the cleaning may have changed the bytes, and later steps must see lines
  // without the Ctrl+Z.
  plan.lines = parse_config_lines(plan.config_bytes);
}

void plan_command_lines(Plan& plan) {
  for (int k = 1; k <= kLastCommandLine; ++k) {
    const std::string line = command_line_as_run(plan, k);
    const std::string linux_line(kDefaultConfigLines[static_cast<std::size_t>(k - 1)]);
    // A line that already equals the default is left out, so it is not listed as a change; so is a
    // line that names no DOS program.
    if (line != linux_line && names_dos_program(line, program_on_path)) plan.new_command_lines[k] = linux_line;
  }
}

std::optional<DosDirectory> folder_origin(const Plan& plan, const std::optional<DosDirectory>& given,
                                          std::ostream& out) {
  // With no DOS path among the directory lines there is nothing to place, so no guess is made or
  // printed, and the result may be empty.
  if (given || !has_dos_directory_line(plan)) return given;
  const std::string folder_name = working_folder().filename().string();
  // Lines count from 1 and the vector from 0, hence the -1.
  const std::vector<std::string> directory_lines(plan.lines.begin() + kFirstDirectoryLine - 1, plan.lines.end());
  const std::optional<DosDirectory> guess = guess_dos_directory(directory_lines, folder_name);
  if (guess) {
    print_fitted(out, "This folder (" + folder_name + ") is taken for the DOS directory " +
                          cp437_to_utf8(dos_directory_text(*guess)) + ", the one of its name in " + plan.config_name() +
                          ".");
    print_fitted(out, "If it was another, run  karvent --from-dos 'C:\\ITS\\PATH'  instead.");
  } else {
    print_fitted(out, "No DOS directory named " + folder_name + " is in " + plan.config_name() +
                          ", so its DOS paths cannot be placed.");
  }
  return guess;
}

void plan_directory_lines(Plan& plan, const std::optional<DosDirectory>& folder) {
  for (int k = kFirstDirectoryLine; k <= kConfigLineCount; ++k) {
    const std::string& line = plan.lines[static_cast<std::size_t>(k - 1)];
    // A line that is not a DOS path stays as it stands and gets no entry in either list.
    if (!is_dos_path(line)) continue;
    const std::string text = cp437_to_utf8(line);
    if (!folder) {
      plan.unmapped.push_back(
          {k, text, "the DOS directory of this folder is not known", fix_for_line(k, text, folder)});
      continue;
    }
    const LineMapping mapping = map_data_directory(line, *folder, find_directory_in_any_case);
    if (mapping.linux_line) {
      // Each DOS path ends up in exactly one of new_lines and unmapped, which
      // directories_after_mapping relies on.
      plan.new_lines[k] = *mapping.linux_line;
    } else {
      plan.unmapped.push_back({k, text, mapping.reason, fix_for_line(k, text, folder)});
    }
  }
}

std::vector<std::string> directories_after_mapping(const Plan& plan) {
  std::vector<std::string> directories;
  for (int k = kFirstDirectoryLine; k <= kConfigLineCount; ++k) {
    const auto changed = plan.new_lines.find(k);
    // Brought back to code page 437, the encoding of plan.lines, so that a mapped line and an
    // untouched one compare equal when they name the same directory.
    const std::string line =
        changed != plan.new_lines.end() ? utf8_to_cp437(changed->second) : plan.lines[static_cast<std::size_t>(k - 1)];
    // Still a DOS path here means that it was not mapped, so there is no directory to look in.
    if (is_dos_path(line)) continue;
    // The first occurrence keeps its place; only identical text counts as a repeat.
    if (std::find(directories.begin(), directories.end(), line) == directories.end()) directories.push_back(line);
  }
  return directories;
}

// Needs new_command_lines, the archives found and lines_3_and_4_kept to be settled before it is
// called.
void plan_lines_3_and_4(Plan& plan) {
  for (const auto& [k, text] : plan.new_command_lines) {
    if ((k == kExtractLine || k == kStoreLine) && plan.lines_3_and_4_kept) continue;
    plan.new_lines[k] = text;
  }
  if (plan.lines_3_and_4_kept) {
    if (plan.new_command_lines.contains(kExtractLine) || plan.new_command_lines.contains(kStoreLine)) {
      plan.problems.push_back(plan.config_name() +
                              " lines 3 and 4 name DOS programs, which the catalogue cannot run to read or store "
                              "its texts; they change once every archive can become zip.");
    }
    return;
  }
  // An archive that becomes zip is read by no other archiver's lines, even
  // ones installed here (arj, lha).
  const bool format_changes = std::any_of(plan.archives.begin(), plan.archives.end(), [](const FoundArchive& archive) {
    return archive.format != ArchiveFormat::kZip;
  });
  if (!format_changes) return;
  for (const int k : {kExtractLine, kStoreLine}) {
    const std::string linux_line(kDefaultConfigLines[static_cast<std::size_t>(k - 1)]);
    if (command_line_as_run(plan, k) != linux_line) plan.new_lines[k] = linux_line;
  }
}

}  // namespace karvent
