// SPDX-License-Identifier: MIT
#include "setup/from_dos_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "catalogue/data_directory.h"

namespace karvent {

ConfigLineSpans config_line_spans(std::string_view bytes) {
  ConfigLineSpans spans;
  std::size_t pos = 0;
  for (ByteSpan& span : spans) {
    span.begin = pos;
    while (pos < bytes.size() && bytes[pos] != '\r') ++pos;
    span.end = pos;
    if (pos == bytes.size()) continue;  // the end of the file ends the line
    ++pos;                              // the carriage return
    if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return spans;
}

std::string with_lines_replaced(std::string_view bytes, const std::map<int, std::string>& new_lines) {
  const ConfigLineSpans spans = config_line_spans(bytes);
  std::string result;
  std::size_t copied = 0;  // bytes[0, copied) are in result or replaced
  for (const auto& [line, text] : new_lines) {
    const ByteSpan& span = spans[static_cast<std::size_t>(line - 1)];
    result.append(bytes.substr(copied, span.begin - copied));
    result += text;
    copied = span.end;
  }
  result.append(bytes.substr(copied));
  return result;
}

bool program_on_path(std::string_view name) {
  if (name.empty()) return false;
  const auto runnable = [](const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
  };
  const std::string program(name);
  if (program.find('/') != std::string::npos) return runnable(program);
  const char* path_variable = std::getenv("PATH");
  const std::string_view path = path_variable != nullptr ? path_variable : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0;;) {
    const std::size_t colon = std::min(path.find(':', start), path.size());
    // An empty entry is the working directory.
    std::string candidate = colon > start ? std::string(path.substr(start, colon - start)) : std::string(".");
    candidate.append("/").append(program);
    if (runnable(candidate)) return true;
    if (colon == path.size()) return false;
    start = colon + 1;
  }
}

namespace {

std::string_view program_word(std::string_view line) {
  const std::size_t begin = line.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = line.find_first_of(" \t", begin);
  return line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

// DOS has no `$`, backquote or quote syntax, no VAR=value before a command,
// no home directory and no paths from "/" or "." (its paths use
// backslashes): a line that uses them was written for the shell. A slash
// further on may be a DOS switch (EDIT/H).
bool uses_shell_syntax(std::string_view line, std::string_view program) {
  return line.find_first_of("$`'\"") != std::string_view::npos || program.find('=') != std::string_view::npos ||
         program.starts_with('~') || program.starts_with('/') || program.starts_with('.');
}

}  // namespace

bool names_dos_program(std::string_view line, const ProgramFinder& find) {
  const std::string_view program = program_word(line);
  if (program.empty()) return false;
  if (is_dos_path(program)) return true;
  if (uses_shell_syntax(line, program)) return false;
  return !find(program);
}

}  // namespace karvent
