// SPDX-License-Identifier: MIT
#include "entries/sequence_failures.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "catalogue/program.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

// Holds the small steps and messages that command sequences share when something fails.
// step_worked reduces a shell run to success or failure, and the functions after it look at or
// date the working copy, which is a file named by the bare entry number in the current directory.
// The message builders only return text; report_failure is what puts a failure on the screen and
// waits.
std::string digits(int n) { return std::to_string(n); }

}  // namespace

bool step_worked(Program& program, const std::string& form) { return run_shell(program, form) == 0; }

bool working_copy_exists(int n) {
  struct stat info;
  // stat follows links, so a link to a regular file counts as a working copy; a folder of that
  // name does not.
  return ::stat(digits(n).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Where the time cannot be set (the copy is not the catalogue's to change),
// a store that replaces (zip's) stores it all the same.
void date_working_copy_now(int n) { ::utimensat(AT_FDCWD, digits(n).c_str(), nullptr, AT_SYMLINK_NOFOLLOW); }

std::string extract_failed(int n) { return "   Extracting " + digits(n) + " from the archive failed."; }

std::string extract_failed_edit_empty(int n) {
  return "   Extracting " + digits(n) + " failed. Edit an empty text instead? Y/N";
}

std::string extract_failed_both_kept(int source) {
  return "   Extracting " + digits(source) + " from the archive failed; both are left as they were.";
}

std::string store_failed_nothing_saved(int n) {
  return "   Storing " + digits(n) + " failed; no file " + digits(n) + " was saved, so " + digits(n) +
         " is left as it was.";
}

std::string import_copy_failed(int n) {
  return "   Copying the incoming file failed; " + digits(n) + " is left as it was.";
}

std::string copy_failed_both_kept(int source, int target) {
  return "   Copying " + digits(source) + " to " + digits(target) + " failed; both are left as they were.";
}

std::string store_failed_both_kept(int target) {
  return "   Storing " + digits(target) + " failed; both are left as they were.";
}

std::string store_failed_left_as_it_was(int n) {
  return "   Storing " + digits(n) + " failed; " + digits(n) + " is left as it was.";
}

std::string blank_failed_left_as_it_was(int n) {
  return "   Blanking " + digits(n) + " failed; " + digits(n) + " is left as it was.";
}

std::string blank_failed_beside_copy(int source, int target) {
  return "   Blanking " + digits(source) + " failed; " + digits(source) + " stays active beside its copy " +
         digits(target) + ".";
}

std::string store_failed_beside_copy(int source, int target) {
  return "   Storing " + digits(source) + " failed; " + digits(source) + " stays active beside its copy " +
         digits(target) + ".";
}

std::string export_copy_failed(int n) { return "   Copying " + digits(n) + " to the outgoing file failed."; }

std::optional<std::string> tool_did_not_start(int config_line, const std::string& configured, int status) {
  // The shell's own statuses: found but not runnable, and not found.
  if (status != 126 && status != 127) return std::nullopt;
  const std::string head = "Line " + digits(config_line) + " (";
  const std::string tail = std::string(") did not start: ") + (status == 126 ? "cannot run" : "not found") + " (" +
                           digits(status) + ").";
  const size_t room = kLongestMessage - head.size() - tail.size();
  constexpr std::string_view kCut = "...";
  // A cut line gives up three more characters for the dots, so it fills the room exactly.
  const std::string shown = configured.size() <= room ? configured : configured.substr(0, room - kCut.size()) + std::string(kCut);
  return head + shown + tail;
}

void report_failure(Program& program, const std::optional<Problem>& failure) {
  if (!failure) return;
  // A run that ends at this Enter (a signal, the input closed) must still
  // say where the text is: shut-down shows what is left here.
  program.closing_messages.push_back(failure->text);
  show_message(program, failure->text);
  // Reached only when the wait returns normally; an exception skips it and leaves the text on the
  // list. It takes off the last entry, so show_message must leave the list as it found it.
  program.closing_messages.pop_back();
}

}  // namespace karvent
