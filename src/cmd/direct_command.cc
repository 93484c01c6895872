// SPDX-License-Identifier: MIT
#include "cmd/direct_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/child_process.h"
#include "base/files.h"
#include "cmd/words.h"

namespace karvent::cmd {
namespace {

// Quoting, expansion, wildcards, redirection, lists, grouping, comments and
// line ends: any of them and the text is sh's.
constexpr std::string_view kShellCharacters = "'\"$`\\*?[~;&|<>(){}#\n";

// sh never looks these up on PATH: its reserved words and its own
// built-ins (an external echo or test behaves otherwise than sh's), as
// dash's manual lists them. Each is held in the table, not pointed to, so
// that the table is not relocated at every start of the program.
constexpr char kShellsOwnWords[][9] = {
    "!",      "{",      "}",        "case",    "do",      "done",     "elif", "else",  "esac",  "fi",
    "for",    "if",     "in",       "then",    "until",   "while",    ":",    ".",     "[",     "alias",
    "bg",     "break",  "cd",       "chdir",   "command", "continue", "echo", "eval",  "exec",  "exit",
    "export", "false",  "fc",       "fg",      "getopts", "hash",     "jobs", "kill",  "local", "printf",
    "pwd",    "read",   "readonly", "return",  "set",     "shift",    "test", "times", "trap",  "true",
    "type",   "ulimit", "umask",    "unalias", "unset",   "wait"};

// dash's own default, used where PATH is not set (and not exported then).
constexpr const char* kDefaultPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

bool is_shells_own_word(std::string_view word) {
  return std::any_of(std::begin(kShellsOwnWords), std::end(kShellsOwnWords),
                     [word](const char* own_word) { return word == own_word; });
}

// A regular file this process may execute: what dash's lookup takes. Sets
// `error` the way dash does for a candidate it passes over.
bool is_runnable_file(const std::string& path, int& error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) error = errno;
    return false;
  }
  if (!S_ISREG(info.st_mode) || ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0) {
    error = EACCES;
    return false;
  }
  return true;
}

// sh's words for why a program could not be started.
std::string reason(int error) {
  if (error == ENOENT || error == ENOTDIR) return "not found";
  return std::strerror(error);
}

// In sh's form, its own name and the line of the text first, as sh run
// by karvent-cmd tells it too (see shell.h).
DirectOutcome report(const std::string& name, int error, int status) {
  return {true, status, "karvent-cmd: 1: " + name + ": " + reason(error) + "\n"};
}

// sh gives its children PWD naming the working directory: it keeps an
// inherited PWD that does, and sets it where it is missing or stale (after
// CD in a session, say).
void export_working_directory() {
  const char* named = std::getenv("PWD");
  struct stat named_info {};
  struct stat here_info {};
  if (named != nullptr && named[0] == '/' && ::stat(named, &named_info) == 0 && ::stat(".", &here_info) == 0 &&
      named_info.st_dev == here_info.st_dev && named_info.st_ino == here_info.st_ino) {
    return;
  }
  if (const std::optional<std::string> here = working_directory()) ::setenv("PWD", here->c_str(), 1);
}

// A start that failed: the status and message sh gives for the failures it
// names (not found 127, not runnable 126); anything else is sh's to tell.
DirectOutcome failed_start(const std::string& name, int error) {
  if (error == ENOENT || error == ENOTDIR) return report(name, error, 127);
  if (error == EACCES) return report(name, error, 126);
  // ENOEXEC above all: sh runs a text file without #! itself, but refuses
  // one whose first line holds control bytes; only sh knows its rules.
  return {};
}

// What sh prints when the program it waited for was ended by a signal: its
// name, but for Ctrl+C and a closed pipe, which need no word.
std::string told_of_signal(int wait_status) {
  if (!WIFSIGNALED(wait_status)) return "";
  const int signal_number = WTERMSIG(wait_status);
  if (signal_number == SIGINT || signal_number == SIGPIPE) return "";
  return std::string(::strsignal(signal_number)) + (WCOREDUMP(wait_status) ? " (core dumped)" : "") + "\n";
}

}  // namespace

std::optional<std::vector<std::string>> simple_command_words(std::string_view text) {
  if (text.find_first_of(kShellCharacters) != std::string_view::npos) return std::nullopt;
  // dash reads a PATH element holding % as a directory of functions or built-ins.
  const char* path = std::getenv("PATH");
  if (path != nullptr && std::strchr(path, '%') != nullptr) return std::nullopt;
  std::vector<std::string> words;
  for (Word& word : split_words(text)) words.push_back(std::move(word.text));
  if (words.empty() || words[0].find('=') != std::string::npos || is_shells_own_word(words[0])) return std::nullopt;
  return words;
}

ProgramSearch search_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return {name, 0};
  const char* set_path = std::getenv("PATH");
  const std::string_view path = set_path != nullptr ? set_path : kDefaultPath;
  int error = ENOENT;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    // An empty element is the working directory, and names the file as it stands.
    std::string candidate(path.substr(start, end - start));
    if (!candidate.empty()) candidate += '/';
    candidate += name;
    if (is_runnable_file(candidate, error)) return {candidate, 0};
    if (end == path.size()) return {"", error};
    start = end + 1;
  }
}

DirectOutcome run_direct_and_wait(const std::vector<std::string>& words) {
  const ProgramSearch found = search_program(words[0]);
  if (found.path.empty()) return report(words[0], found.error, 127);
  export_working_directory();
  const ChildOutcome outcome =
      run_child({.arguments = words, .program = found.path, .keyboard_signals_to_child = true});
  if (outcome.spawn_error != 0) return failed_start(words[0], outcome.spawn_error);
  return {true, exit_status_of(outcome.wait_status), told_of_signal(outcome.wait_status)};
}

DirectOutcome become_direct(const std::vector<std::string>& words) {
  const ProgramSearch found = search_program(words[0]);
  if (found.path.empty()) return report(words[0], found.error, 127);
  export_working_directory();
  return failed_start(words[0], exec_in_place({.arguments = words, .program = found.path}));
}

}  // namespace karvent::cmd
