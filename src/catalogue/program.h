// SPDX-License-Identifier: MIT
// The catalogue's program-wide state, created at start-up and alive for the
// whole run, and the two platform pieces it works through. Every command is
// a procedure taking it.
#pragma once

#include <array>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/config_file.h"
#include "catalogue/shell_runner.h"
#include "catalogue/working_directory_lock.h"
#include "base/own_files.h"
#include "index/index_file.h"
#include "catalogue/console.h"

namespace karvent {

constexpr int kPageSize = 36;   // entries on a full list page, the step of D and U
constexpr int kDataDirectoryCount = 5;
constexpr std::string_view kClearingLine =
    "                                                                                ";
constexpr std::string_view kSeparator = " ";  // joins the parts of a shell command

struct Program {
  Program(Console& console_in, ShellRunner& shell_in) : console(console_in), shell(shell_in) {}

  Console& console;    // every screen is drawn and every reply read here
  ShellRunner& shell;  // runs the shell command texts

  ConfigFile config_file;                                         // held open for the whole run
  WorkingDirectoryLock working_directory_lock;                    // held for the whole run
  ConfigLines config_lines;                                       // KARVENT.CFG as read; [0] is line 1
  std::array<std::string, kDataDirectoryCount> data_directories;  // lines 7 to 11
  std::string current_data_directory;                             // a prefix joined directly with file names
  std::string data_archive_path;                                  // current data directory + "KARDATA"
  bool colour_mode = false;                                       // the answer to the colour prompt
  bool redraw = false;                                            // the command loop's first pass draws the main screen
  bool quit = false;                                              // Q was typed: the command loop ends
  int first_shown_number = 1;                                     // top of the list page's left column, 1 to 999
  IndexFile index;                                                // the index file of the current data directory
  // Failure messages waiting for their Enter: where the run ends there (a
  // signal, the input closed), shut-down shows them on the normal screen.
  std::vector<std::string> closing_messages;
  // What start-up found a kill left and put right, said on the message line
  // under the first main screen.
  std::vector<std::string> messages_after_main_screen;
  // Journals of interrupted commands whose data directory could not be
  // reached, waiting under names of their own in the working directory.
  std::vector<std::string> pending_journals;
  // Extract warnings already named in this run: data directory, "\n", entry.
  std::set<std::string> extract_warnings_given;
  // Every text a store replaces is kept first (entries/kept_versions.h);
  // false only to measure what that costs.
  bool keep_versions = true;
  // Said once a run: the extract that keeps versions with another archiver
  // would be longer than a command line may be.
  bool told_extract_too_long_for_versions = false;
  // The message line has said, once in this run, that a description's
  // letters beyond code page 437 were changed.
  bool told_of_changed_letters = false;
  // Called at every point of a command's transaction; tests end the
  // process there, as a kill would.
  std::function<void(std::string_view)> on_transaction_step;

  const std::string& editor_command() const { return config_lines[0]; }
  const std::string& viewer_command() const { return config_lines[1]; }
  const std::string& extract_command() const { return config_lines[2]; }
  const std::string& store_command() const { return config_lines[3]; }

  std::string index_path() const { return current_data_directory + std::string(kIndexFileName); }
};

// Sets the foreground colour on background 0, in colour mode only.
void set_colour(Program& program, int colour);

// Hands one text to the command interpreter and waits for it; what the
// command prints appears from where the cursor stands. Gives back its exit
// status, 0 when it worked.
int run_shell(Program& program, const std::string& text);
// The same, run in the folder `directory` of the catalogue's own.
int run_shell_in(Program& program, const std::string& directory, const std::string& text);

}  // namespace karvent
