// SPDX-License-Identifier: MIT
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/durable_files.h"
#include "catalogue/program.h"
#include "entries/entry_commands.h"
#include "entries/entry_number_prompt.h"
#include "entries/journal_replay.h"
#include "entries/member_checks.h"
#include "entries/parked_texts.h"
#include "entries/version_list.h"
#include "entries/versions_folder.h"
#include "screen/prompts.h"
#include "search/find_in_texts.h"
#include "search/results_screen.h"

namespace karvent {
namespace {

constexpr std::string_view kVersionPrompt = "Version to bring back: ";
constexpr size_t kLineStart = 34;  // K, the time and the size before the first line
// The copy being parked, beside the versions so that parking it is a rename.
constexpr std::string_view kCopyBeingParked = ".karvent-new-brought-back";

std::string right_aligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// "   2  2026-12-21 09:17       85  " before the first line.
std::string version_heading(const ListedVersion& version) {
  return right_aligned(std::to_string(version.k), 4) + "  " + local_date_and_time(version.kept_at).substr(0, 16) +
         "  " + right_aligned(std::to_string(version.bytes), 8) + "  ";
}

// The first line in its own letters, fitted to column 80 as F fits its lines.
std::string first_line_shown(const ListedVersion& version) {
  return shown_line(LineHit{1, version.first_line, 0}, 0, kScreenColumns - kLineStart);
}

std::string without_blanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The version the user picks by its K; none for Enter.
std::optional<ListedVersion> chosen_version(Program& program, const std::vector<ListedVersion>& versions) {
  ResultsScreen results(program);
  for (const ListedVersion& version : versions) results.add(version_heading(version), first_line_shown(version));
  for (;;) {
    const std::string reply = without_blanks(results.ask_at_end(kVersionPrompt));
    if (reply.empty()) return std::nullopt;
    for (const ListedVersion& version : versions) {
      if (std::to_string(version.k) == reply) return version;
    }
  }
}

// A copy of the version parked as n's text not yet stored: the version
// itself stays as it is.
void park_copy(Program& program, int n, const ListedVersion& version) {
  const std::string copy = versions_folder(program.current_data_directory, n) + std::string(kCopyBeingParked);
  copy_file_durably(cp437_to_utf8(version.path), cp437_to_utf8(copy));
  const ParkRecord record{n, ParkReason::kBroughtBack, time_now(), stored_text_now(program, n)};
  park_file(program.current_data_directory, copy, record);
}

}  // namespace

void bring_back_version(Program& program) {
  const std::optional<int> number = ask_file_number(program);
  if (!number) return;
  const int n = *number;
  if (refused_for_pending_journal(program, {n})) return;
  const std::vector<ListedVersion> versions = list_versions(program.current_data_directory, n);
  if (versions.empty()) {
    show_message(program, "   No version of " + std::to_string(n) + " is kept.");
    return;
  }
  const std::optional<ListedVersion> chosen = chosen_version(program, versions);
  if (!chosen) return;
  park_copy(program, n, *chosen);
  show_message(program, "Version " + std::to_string(chosen->k) + " of " + std::to_string(n) + " is parked; E " +
                            std::to_string(n) + " stores it.");
}

}  // namespace karvent
