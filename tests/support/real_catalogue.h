// SPDX-License-Identifier: MIT
// The real catalogue run as a script runs it: in a working directory of its
// own, its replies read from a file on standard input, everything it and its
// commands print collected in another directory, so that the working
// directory holds only what the catalogue and its commands leave there.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "index/index_file.h"
#include "support/temp_dir.h"

namespace karvent {

// How a process ended: its exit status, or the signal that killed it.
struct ProcessEnd {
  int exit_status = -1;
  int signal = 0;
};

// The text in single quotes for /bin/sh, whatever it holds.
inline std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline ProcessEnd run_through_shell(const std::string& command) {
  const int status = std::system(command.c_str());
  ProcessEnd end;
  if (status != -1 && WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
  if (status != -1 && WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

inline bool tool_installed(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// strace can trace a child here: it is installed and ptrace is allowed.
inline bool strace_usable() {
  return run_through_shell("strace -f -o /dev/null true >/dev/null 2>&1").exit_status == 0;
}

// One index record: the status flag and the description padded to 30.
inline std::string index_record(char status, const std::string& description) {
  std::string bytes(1, status);
  bytes += description;
  bytes.resize(kRecordSize, ' ');
  return bytes;
}

inline std::string initialised_index() {
  std::string bytes;
  for (int n = 1; n <= 999; ++n) bytes += index_record('N', std::string(kNotUsedDescription));
  return bytes;
}

// Every plain file under a directory, by its path relative to it, with its
// bytes; the working directory's lock file left out (is_lock_file).
using FileTree = std::map<std::string, std::string>;

inline FileTree files_under(const std::filesystem::path& top) {
  FileTree files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(top)) {
    const std::filesystem::path name = item.path().lexically_relative(top);
    if (item.is_regular_file() && !is_lock_file(name)) files[name.string()] = read_file(item.path());
  }
  return files;
}

class RealCatalogue {
 public:
  const std::filesystem::path& working_directory() const { return work_.path(); }
  std::filesystem::path path_of(const std::string& name) const { return work_.path() / name; }

  // KARVENT.CFG of the eleven lines, each ended by CR LF.
  void write_config(const std::array<std::string, 11>& lines) const {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    write_file(path_of("KARVENT.CFG"), bytes);
  }

  // Runs KARVENT_PATH on the replies, one a line. `wrapper` stands before the
  // program on its command line (a tracer, for instance).
  ProcessEnd run(const std::vector<std::string>& replies, const std::string& wrapper = "") const {
    std::string script;
    for (const std::string& reply : replies) script += reply + "\n";
    write_file(io_.path() / "replies", script);
    return run_through_shell("cd " + shell_quoted(work_.path().string()) + " && exec env -u COMSPEC " + wrapper + " " +
                             shell_quoted(KARVENT_PATH) + " < " + shell_quoted((io_.path() / "replies").string()) +
                             " > " + shell_quoted(output_path().string()) + " 2>&1");
  }

  // Everything the last run wrote, escape sequences included.
  std::string output() const { return read_file(output_path()); }

  // A file the test needs beside the catalogue but outside its working directory.
  std::filesystem::path outside(const std::string& name) const { return io_.path() / name; }

  // How an option's run ended, and what it wrote to each stream.
  struct Query {
    ProcessEnd end;
    std::string out;
    std::string err;
  };
  // KARVENT_PATH with `arguments` (shell words), input /dev/null, in the
  // working directory; `wrapper` stands before the program (env TZ=UTC, a
  // tracer).
  Query query(const std::string& arguments, const std::string& wrapper = "") const {
    const std::string out = outside("stdout").string();
    const std::string err = outside("stderr").string();
    Query ran;
    ran.end = run_through_shell("cd " + shell_quoted(work_.path().string()) + " && exec " + wrapper + " " +
                                shell_quoted(KARVENT_PATH) + " " + arguments + " < /dev/null > " + shell_quoted(out) +
                                " 2> " + shell_quoted(err));
    ran.out = read_file(out);
    ran.err = read_file(err);
    return ran;
  }

 private:
  std::filesystem::path output_path() const { return io_.path() / "output"; }

  TempDir work_;
  TempDir io_;
};

}  // namespace karvent
