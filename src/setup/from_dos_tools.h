// SPDX-License-Identifier: MIT
// The archivers --from-dos runs: each started with an argument vector and
// never through a shell, with every signal at its default, its standard
// output kept off the report (or read, for unzip -p).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "base/child_process.h"

namespace karvent {

// SIGINT, SIGQUIT, SIGTERM and SIGHUP are noted rather than ending the
// program at once, so that it stops at the next safe point, where its
// temporary folders are removed and it says how far it came. SIGXFSZ and
// SIGPIPE are ignored, so that a file size limit or a tool that ends early
// shows as a failed write.
void note_stop_signals();
// Throws FatalError once one of them was noted.
void stop_if_asked();

struct ToolRun {
  std::vector<std::string> arguments;  // arguments[0] looked up on PATH
  std::string doing;                   // "take the texts out of notes/KARDATA.ZIP": what failed, after "could not"
  bool warning_is_fine = false;        // exit status 1 is a warning (unzip's)
  std::filesystem::path start_in;      // its working directory; empty for ours
};

// Runs it to its end, its output thrown away; throws FatalError where it
// cannot start or fails.
void run_tool(const ToolRun& run);

// A tool whose standard output is read as it writes it.
class ToolOutput {
 public:
  // A tool not finished is ended (SIGTERM) with it.
  explicit ToolOutput(ToolRun run);
  ToolOutput(const ToolOutput&) = delete;
  ToolOutput& operator=(const ToolOutput&) = delete;

  // Exactly `size` bytes into `bytes`, or fewer where the output ends first.
  void read(std::size_t size, std::string& bytes);
  // Waits for its end and throws FatalError where it failed, or where it
  // wrote more than was read.
  void finish();

 private:
  ToolRun run_;
  ChildProcess tool_;
};

}  // namespace karvent
