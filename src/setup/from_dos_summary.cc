// SPDX-License-Identifier: MIT
#include "setup/from_dos_summary.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "setup/from_dos_change.h"
#include "setup/from_dos_report.h"

namespace karvent {

namespace fs = std::filesystem;
namespace {

// An empty line would show as nothing at all, so it is named in words.
std::string shown_line(const std::string& utf8) { return utf8.empty() ? "(empty: this folder)" : utf8; }

// "1 member", "2 members".
std::string counted(std::size_t count, const std::string& thing) {
  // Only adds an "s", so `thing` must be a word with a regular plural; 0 gives "0 members".
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

// Prints the commands as one line to copy where that fits, or else each on its own. In the joined
// form "&&" stops at the first command that fails, so later ones do not run on a folder half put
// back.
void print_undo(const Journal& journal, std::ostream& out) {
  const std::vector<std::string> commands = undo_commands(journal);
  std::string joined;
  for (const std::string& command : commands) joined += (joined.empty() ? "" : " && ") + command;
  const std::string line = "To undo it all:  " + joined;
  // A line that shown_text() would alter, or that is too long, is not printed in this form, as it
  // could not be copied as it stands. The length is in bytes, so names beyond ASCII reach the
  // limit sooner.
  if (shown_text(line) == line && line.size() <= kReportColumns) {
    out << line << '\n';
    return;
  }
  out << "To undo it all, run in this folder:\n";
  for (const std::string& command : commands) print_fitted(out, command, "  ");
}

// Says first what became of an archive of another format, then how many texts were converted, then
// which members were left alone and why.
void report_texts(const ArchiveTexts& texts, const fs::path& target, std::ostream& out) {
  const std::string name = texts.archive.string();
  if (texts.format != ArchiveFormat::kZip) {
    print_fitted(out, name + ": an " + std::string(format_name(texts.format)) + " archive of " +
                          counted(texts.members, "member") + ", made into the zip archive " + target.string() +
                          "; the original is kept in the backup.");
  }
  std::string line = name + ": ";
  // With 3 converted of 5 texts and 1 in UTF-8 before, the line reads "3 of 5 texts made UTF-8
  // from code page 437; 1 was already."
  if (!texts.converted.empty()) {
    line += std::to_string(texts.converted.size()) + " of " + counted(texts.texts(), "text") +
            " made UTF-8 from code page 437";
  } else {
    line += "no text to convert (" + counted(texts.texts(), "text") + ")";
  }
  if (texts.already_utf8 > 0) {
    line += "; " + std::to_string(texts.already_utf8) + (texts.already_utf8 == 1 ? " was" : " were") + " already";
  }
  print_fitted(out, line + ".");
  if (texts.left_alone.empty()) return;
  // The ending follows the number left alone, not the total: "1 of 12 members left as it is:".
  print_fitted(out, name + ": " + std::to_string(texts.left_alone.size()) + " of " + counted(texts.members, "member") +
                        " left as " + (texts.left_alone.size() == 1 ? "it is:" : "they are:"));
  for (const MemberLeftAlone& member : texts.left_alone) {
    print_fitted(out, "  left alone: " + member.name + " (" + member.why + ")");
  }
}

void report_what_stays(const Plan& plan, std::ostream& out) {
  // The reasons decide whether anything is printed: without one, the archives in plan.staying are
  // not listed either.
  if (plan.must_stay.empty()) return;
  std::string reasons;
  // Joined with "; " into a single sentence, so a reason should come without a full stop of its
  // own.
  for (const std::string& reason : plan.must_stay) reasons += (reasons.empty() ? "" : "; ") + reason;
  print_fitted(out, plan.config_name() +
                        " lines 3 and 4 are left as they were, and every archive keeps its format, since one pair "
                        "of lines serves them all and not every one can become zip: " +
                        reasons + ".");
  for (const FoundArchive& archive : plan.staying) {
    print_fitted(out,
                 "  " + archive.path.string() + " stays an " + std::string(format_name(archive.format)) + " archive.");
  }
}

void report_config_lines(const Plan& plan, std::ostream& out) {
  for (const int k : plan.end_of_file_lines) {
    print_fitted(out, plan.config_name() + " line " + std::to_string(k) +
                          ":  the DOS end-of-file byte (Ctrl+Z) at its end dropped");
  }
  // The map is ordered by line number, so the changes appear in the order of the configuration
  // file.
  for (const auto& [k, text] : plan.new_lines) {
    print_fitted(out, plan.config_name() + " line " + std::to_string(k) + ":  " +
                          shown_line(cp437_to_utf8(plan.lines[static_cast<std::size_t>(k - 1)])) + "  ->  " +
                          shown_line(text));
  }
}

void report_unmapped_lines(const Plan& plan, std::ostream& out) {
  // The line, the reason and the fix are printed by separate calls, so each starts on a new line
  // and is broken on its own. The reason gets its full stop here, while the fix must bring its
  // own.
  for (const UnmappedLine& line : plan.unmapped) {
    print_fitted(out,
                 plan.config_name() + " line " + std::to_string(line.line) + ":  " + line.text + "  left as it was:");
    print_fitted(out, "  " + line.reason + ".");
    print_fitted(out, "  " + line.fix);
  }
}

void report_findings(const Plan& plan, std::ostream& out) {
  for (const std::string& note : plan.notes) print_fitted(out, note);
  for (const std::string& problem : plan.problems) print_fitted(out, problem);
}

// Gives the exit status, and explains on `err` only the lines that could not be mapped. Those give
// 1 whether or not there are other problems.
int final_status(const Plan& plan, bool folder_known, std::ostream& err) {
  // Problems alone give 1 without a message here; their texts are printed by report_findings().
  if (!plan.problems.empty() && plan.unmapped.empty()) return 1;
  if (plan.unmapped.empty()) return 0;
  constexpr std::string_view kLinuxLine = "empty for this folder, or a directory below it ending in \"/\".";
  print_fitted(
      err,
      std::string(plan.unmapped.size() == 1 ? "A data directory line still names" : "Data directory lines still name") +
          " a DOS directory, which the catalogue refuses.",
      kErrorPrefix);
  // Where the folder's DOS directory is known, naming it again would not help, so only correcting
  // by hand is advised.
  if (folder_known) {
    print_fitted(err, "Correct the line by hand: " + std::string(kLinuxLine), kErrorPrefix);
  } else {
    print_fitted(err,
                 "Give the DOS directory this folder was (karvent --from-dos 'C:\\ITS\\PATH'), or correct the "
                 "line by hand: " +
                     std::string(kLinuxLine),
                 kErrorPrefix);
  }
  return 1;
}

}  // namespace karvent
