// SPDX-License-Identifier: MIT
// A catalogue on disk for timing whole command sequences as a user runs
// them: its zip archive holds members 1 to `members` of sample text, and its
// commands hand their texts to the shell runner given (the real one, with
// karvent-cmd, zip and unzip). It is its own working directory, the data
// directory "data/" within it, as a catalogue started in a folder beside its
// data is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/program.h"
#include "catalogue/shell_runner.h"
#include "support/bench_support.h"
#include "support/screen_model.h"

namespace karvent::bench {

struct ArchiveShape {
  int members = 10;
  size_t member_size = 4096;
  int active = 9;                         // entries 1 to active are active
  std::string editor = "true";            // line 1 of the configuration
  std::filesystem::path parent = "/tmp";  // where the catalogue's folder is made
};

class ArchiveCatalogue {
 public:
  ArchiveCatalogue(ShellRunner& shell, const ArchiveShape& shape);
  // The working directory goes back to where it was before the folder goes.
  ~ArchiveCatalogue();
  ArchiveCatalogue(const ArchiveCatalogue&) = delete;
  ArchiveCatalogue& operator=(const ArchiveCatalogue&) = delete;

  Program& program() { return program_; }
  const std::filesystem::path& folder() const { return scratch_.path(); }
  std::filesystem::path data_directory() const { return scratch_.path() / "data"; }
  uintmax_t archive_bytes() const;

  // One run of the command with `replies` typed, in ms. What it and its
  // child programs print goes to /dev/null; a reply it did not take is a
  // fault of the measurement.
  double run(void (*command)(Program&), const std::vector<std::string>& replies);

  // One run of `sh -c script`, its output to /dev/null, in ms.
  double run_script(const std::string& script);

  // Members first to last made to hold text_of(n), stored by one zip run
  // outside any command.
  void put_members(int first, int last, const std::function<std::string(int)>& text_of);

 private:
  std::filesystem::path started_in_ = std::filesystem::current_path();
  ScratchDirectory scratch_;
  ScreenModel screen_;
  Program program_;
  int nowhere_;
};

}  // namespace karvent::bench
