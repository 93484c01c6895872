// SPDX-License-Identifier: MIT
#include "entries/unstored_texts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "base/fatal_error.h"
#include "base/whole_files.h"
#include "catalogue/program.h"
#include "entries/parked_texts.h"
#include "entries/sequence_failures.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

// Looks after the files in the working directory that are named by an entry's bare number, before
// and after commands make working copies there. Names are relative, so the current directory
// decides which files are meant. clear_the_way() parks or refuses what is found beforehand; after
// an extract the other checks remove what must not be used. Messages that hold a path go through
// with_path().
std::string digits(int n) { return std::to_string(n); }

// Uses lstat, so a link is seen as a link and not as its target. Only a missing file gives
// nullopt; other errors throw.
std::optional<struct stat> working_copy_status(int n) {
  struct stat info;
  if (::lstat(digits(n).c_str(), &info) == 0) return info;
  if (errno != ENOENT) throw_for_file(errno, "look at", digits(n));
  return std::nullopt;
}

// What an extract made, of any kind: a link is removed, not followed.
void remove_whatever_is_there(int n) {
  std::error_code error;
  std::filesystem::remove_all(digits(n), error);
  if (error) throw_for_file(error.value(), "remove", digits(n));
}

}  // namespace

std::string with_path(std::string_view before, const std::string& path, std::string_view after) {
  // The fixed words must not be longer than kLongestMessage, as the subtraction is unsigned and
  // would wrap round.
  const size_t fixed = before.size() + after.size();
  return std::string(before) + fitted_to(path, kLongestMessage - fixed) + std::string(after);
}

bool clear_the_way(Program& program, std::initializer_list<int> numbers) {
  // Taken one by one: with 12 and 30, the file 12 may already be parked when 30 ends the command.
  for (const int n : numbers) {
    const std::optional<struct stat> info = working_copy_status(n);
    if (!info) continue;
    if (!S_ISREG(info->st_mode)) {
      show_message(program, "   The " + digits(n) + " here is not a plain file; move it away and try again.");
      return false;
    }
    const ParkRecord found{std::nullopt, ParkReason::kFoundInTheWay, time_now(), StartingPoint{}};
    const std::string parked = park_file(program.current_data_directory, digits(n), found);
    report_failure(program, Problem{with_path("   The file " + digits(n) + " here was moved to ", parked, ".")});
  }
  return true;
}

bool refused_for_unstored_text(Program& program, std::initializer_list<int> numbers) {
  for (const int n : numbers) {
    const std::vector<ParkedText> parked = parked_texts_of(program.current_data_directory, n);
    if (parked.empty()) continue;
    show_message(program, with_path("   ", parked.front().path, " is not stored yet; E " + digits(n) + " offers it."));
    return true;
  }
  return false;
}

bool extract_gave_a_plain_file(Program& program, int n) {
  const std::optional<struct stat> info = working_copy_status(n);
  // A missing copy also gives true here; judging whether the extract worked is left to the caller.
  if (!info || S_ISREG(info->st_mode)) return true;
  remove_whatever_is_there(n);
  show_message(program, "   The extracted " + digits(n) + " is not a plain file; it was removed, nothing run.");
  return false;
}

void remove_partial_working_copy(int n) {
  // Asking first means nothing is removed where the failed command left nothing.
  if (working_copy_status(n)) remove_whatever_is_there(n);
}

std::string store_failed_text_parked(int n, const std::string& parked) {
  return with_path("   Storing " + digits(n) + " failed; your text is kept in ", parked, ".");
}

}  // namespace karvent
