// SPDX-License-Identifier: MIT
#include "entries/member_checks.h"

#include <optional>

#include "base/cp437.h"
#include "catalogue/program.h"
#include "entries/kept_versions.h"
#include "entries/sequence_failures.h"
#include "entries/unstored_texts.h"
#include "screen/prompts.h"
#include "search/archive_members.h"
#include "search/text_archive.h"

namespace karvent {
namespace {

constexpr int kWarningStatus = 1;

}  // namespace

bool refused_for_duplicated_member(Program& program, std::initializer_list<int> numbers) {
  const std::optional<ArchiveMembers> members = ArchiveMembers::of(program.current_data_directory);
  // Where no member list can be had, duplicates cannot be counted and the command goes on.
  if (!members) return false;
  for (const int n : numbers) {
    const std::optional<MemberFacts> facts = members->member(n);
    if (!facts || facts->copies < 2) continue;
    // Whatever way out the user takes, neither text can be lost by it.
    keep_every_member_named(program, n);
    const std::string archive = data_archive_file(program.current_data_directory).value_or("the archive");
    show_message(program, with_path("   ", utf8_to_cp437(archive),
                                    " holds " + std::to_string(n) + " twice; the README says what to do."));
    return true;
  }
  return false;
}

bool failed_extract_may_hide_a_text(const Program& program, int n) {
  // Compared with kHoldsNot, so that an archive that cannot tell counts as one that may hide a
  // text.
  return archive_holding(program.current_data_directory, n) != Holding::kHoldsNot;
}

// Keeps "no such member" (true with no sum) apart from "not known" (the default), which also
// covers a member listed without a sum.
StartingPoint stored_text_now(const Program& program, int n) {
  const std::optional<ArchiveMembers> members = ArchiveMembers::of(program.current_data_directory);
  if (!members) return {};
  const std::optional<MemberFacts> member = members->member(n);
  if (!member) return {true, std::nullopt};
  if (!member->sum) return {};
  return {true, member->sum};
}

bool extract_worked(Program& program, int status, int n, bool say_warning) {
  if (status == 0) return true;
  // Status 1 with no working copy is a failure, and so is status 2 even with one in place.
  if (status != kWarningStatus || !working_copy_exists(n)) return false;
  // The newline keeps keys apart: directory "A1" with entry 2 and "A" with entry 12 would
  // otherwise both give "A12".
  const std::string key = program.current_data_directory + "\n" + std::to_string(n);
  // say_warning is tested first, so a silent call does not use up the one warning for this entry.
  if (say_warning && program.extract_warnings_given.insert(key).second) {
    report_failure(program, Problem{"   The extract of " + std::to_string(n) + " warned (status 1); " +
                                    std::to_string(n) + " is edited as it came."});
  }
  return true;
}

}  // namespace karvent
