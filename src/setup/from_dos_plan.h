// SPDX-License-Identifier: MIT
// What a run of --from-dos finds to do, gathered before it changes
// anything: the configuration's lines, the data archives and what each
// holds, the problems it will name.
//
// Paths here are UTF-8, relative to the working directory.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogue/config_file.h"
#include "setup/from_dos_archive.h"
#include "setup/from_dos_formats.h"

namespace karvent {

constexpr int kLastCommandLine = 4;
constexpr int kExtractLine = 3;
constexpr int kStoreLine = 4;
constexpr int kFirstDirectoryLine = config_line_of(1);

struct UnmappedLine {
  int line = 0;
  std::string text;    // UTF-8
  std::string reason;  // UTF-8
  std::string fix;     // UTF-8: what to write there instead
};

// One data archive of the catalogue, as found.
struct FoundArchive {
  std::filesystem::path path;    // relative to the working directory
  std::filesystem::path target;  // the zip archive it becomes: itself, or KARDATA.zip beside it
  ArchiveFormat format = ArchiveFormat::kZip;
};

struct Plan {
  std::filesystem::path config_path;  // KARVENT.CFG in whatever case it has here
  std::string config_bytes;           // with the DOS end-of-file bytes of its lines dropped
  bool config_cleaned = false;
  std::vector<int> end_of_file_lines;    // lines that ended in Ctrl+Z
  ConfigLines lines;                     // code page 437, as the catalogue reads them
  std::map<int, std::string> new_lines;  // line number: its new text, UTF-8
  std::map<int, std::string> new_command_lines;
  std::vector<UnmappedLine> unmapped;
  std::vector<FoundArchive> archives;  // each once
  std::vector<std::string> problems;   // each makes the exit status 1
  std::vector<std::string> notes;      // printed, no failure
  std::vector<ArchiveTexts> archive_texts;
  // Why an archive cannot become zip (one of several volumes, password,
  // read-only, a directory not placed, ...): where there is one, lines 3
  // and 4 stay, and every archive of another format with them.
  std::vector<std::string> must_stay;
  std::vector<FoundArchive> staying;  // of another format than zip, kept for that
  bool lines_3_and_4_kept = false;

  std::string config_name() const { return config_path.string(); }
  bool config_changes() const { return config_cleaned || !new_lines.empty(); }
};

// A failure of this conversion, in plain lines for standard error.
[[noreturn]] void fail(const std::string& line, const std::string& advice = "");

bool is_regular_file(const std::string& utf8_path);
// No write permission for anyone: the user has kept it from changes.
bool is_read_only(const std::filesystem::path& path);
std::filesystem::path working_folder();
std::filesystem::path real_path(const std::filesystem::path& path);

}  // namespace karvent
