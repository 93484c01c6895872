// SPDX-License-Identifier: MIT
// KARVENT.CFG: eleven lines in the working directory, kept exactly as read.
//
//   1 editor command     2 viewer command     3 extract command
//   4 store command      5, 6 not used        7 to 11 data directories 1 to 5
//
// A line ends at a carriage return (a line feed right after it goes with
// it); a lone line feed stays in the line; NUL bytes are dropped; the end of
// the file ends the last line. The lines are read one at a time and no
// more than eleven are taken, so a file that never ends (a link to
// /dev/zero) costs no more than its first eleven lines.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/own_files.h"
#include "catalogue/working_directory_lock.h"

namespace karvent {

constexpr int kConfigLineCount = 11;
// No configuration line comes near this; a longer one is not a configuration.
constexpr std::size_t kLongestConfigLine = 65536;

using ConfigLines = std::array<std::string, kConfigLineCount>;

// The configuration that ships: tools found on a usual Linux machine, which
// the shell expands each time a command runs, and the five data directories
// of a new catalogue. The editor and the viewer are the user's VISUAL,
// EDITOR and PAGER read as the shell reads them (eval, as git does), so that
// EDITOR='"/opt/my editor/ed" -w' runs that program; where none is set,
// Debian's `editor` and `pager` alternatives, then vi and less. Each line
// leaves room for the working copy's name within the 124 characters of a
// command text.
constexpr std::string_view kDefaultEditorLine = "eval \"${VISUAL:-${EDITOR:-$(command -v editor||echo vi)}}\"";
constexpr std::string_view kDefaultViewerLine = "eval \"${PAGER:-$(command -v pager||echo less)}\"";
constexpr std::array<std::string_view, kConfigLineCount> kDefaultConfigLines = {
    kDefaultEditorLine, kDefaultViewerLine, "unzip -o -qq", "zip -q",   "",      "",
    "notes/",           "recipes/",         "work/",        "letters/", "attic/"};

// The eleven lines of the file's bytes, each turned into code page 437 (a
// line of valid UTF-8 is decoded, any other is taken as code page 437
// already). Fewer than eleven lines throw FatalError 62, a line of more
// than kLongestConfigLine bytes FatalError 14, each with its advice.
ConfigLines parse_config_lines(std::string_view bytes);

// KARVENT.CFG, open from start-up to the end of the run. It is not what
// keeps a second catalogue out of the working directory (an editor that
// saves it by renaming a new file over it would take such a lock away):
// the working directory's lock file is (working_directory_lock.h). The
// descriptor is close-on-exec, so no program the catalogue starts holds it.
class ConfigFile {
 public:
  ConfigFile() = default;
  ~ConfigFile() { close(); }
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  // Opens KARVENT.CFG (in any case) in the working directory. A missing
  // file throws FatalError 53.
  void open();
  // The eleven lines, from the start of the file.
  ConfigLines read_lines();
  void close();
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;  // code page 437, as found
};

// The working directory kept from a catalogue while --init or --from-dos
// changes what it would run on, until this is gone.
class ConfigChangeLock {
 public:
  explicit ConfigChangeLock(LockHolder holder = LockHolder::kConversion) : holder_(holder) {}

  // Takes the working directory's lock where the working directory has a
  // KARVENT.CFG (in any case): nothing else could start a catalogue there.
  // Where a catalogue or another conversion holds it, the problem names it
  // (UTF-8), and nothing is locked.
  [[nodiscard]] std::optional<Problem> take();

 private:
  LockHolder holder_;
  WorkingDirectoryLock lock_;
};

}  // namespace karvent
