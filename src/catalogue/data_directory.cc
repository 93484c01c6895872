// SPDX-License-Identifier: MIT
#include "catalogue/data_directory.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "base/files.h"
#include "base/own_files.h"

namespace karvent {

bool is_dos_path(std::string_view directory) {
  const bool drive = directory.size() >= 2 && std::isalpha(static_cast<unsigned char>(directory[0])) && directory[1] == ':';
  return drive || directory.find('\\') != std::string_view::npos;
}

bool holds_shell_expansion(std::string_view directory) { return directory.find_first_of("$`\"") != std::string_view::npos; }

namespace {

// Short enough to leave the path room on its row.
std::string config_line(int k) { return "Line " + std::to_string(config_line_of(k)) + " of KARVENT.CFG"; }
std::string in_config_line(int k) { return "line " + std::to_string(config_line_of(k)) + " of KARVENT.CFG"; }

}  // namespace

// A folder that karvent --from-dos has converted keeps its backup; the
// lines still left as DOS paths are those it could not place, so running
// it again would only say so again.
constexpr const char* kFromDosBackup = "from-dos-backup";

std::vector<std::string> dos_path_advice(int k, std::string_view directory) {
  if (is_directory(kFromDosBackup)) {
    return {
        config_line(k) + " is a DOS path: " + std::string(directory),
        "Edit line " + std::to_string(config_line_of(k)) + ": write an empty line, or a folder here such as notes/."};
  }
  return {config_line(k) + " is a DOS path: " + std::string(directory),
          "If this catalogue was copied from DOS, run  karvent --from-dos  here."};
}

std::vector<std::string> shell_expansion_advice(int k, std::string_view directory) {
  return {config_line(k) + " holds $, ` or \": " + std::string(directory),
          "A command line would expand them; rename the directory and correct line " +
              std::to_string(config_line_of(k)) + "."};
}

std::string shell_expansion_message(int k) {
  return "   Data directory " + std::to_string(k) + " (line " + std::to_string(config_line_of(k)) +
         ") holds $, ` or \": not used.";
}

std::vector<std::string> missing_directory_advice(int k, std::string_view directory, bool not_a_directory) {
  const std::string line = std::to_string(config_line_of(k));
  if (not_a_directory) {
    return {"Not a directory: " + std::string(directory) + " (" + in_config_line(k) + ")",
            "Correct line " + line + "; a data directory ends in \"/\"."};
  }
  return {"No such directory: " + std::string(directory) + " (" + in_config_line(k) + ")",
          "Create it (mkdir -p '" + std::string(directory) + "') or correct line " + line + "."};
}

std::optional<MissingDirectory> missing_directory(std::string_view prefix) {
  // The directory the index path lies in: "notes/" gives notes, "notes"
  // (no slash) the working directory, where notesKARVENT.KEY would be.
  const std::string utf8 = cp437_to_utf8(std::string(prefix) + "X");
  const std::string dir = split_last_component(utf8).dir;
  struct stat info;
  if (::stat(dir.empty() ? "." : dir.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return std::nullopt;
    return MissingDirectory{utf8_to_cp437(dir), true};
  }
  if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;  // the open then says why
  return MissingDirectory{utf8_to_cp437(dir), errno == ENOTDIR};
}

}  // namespace karvent
