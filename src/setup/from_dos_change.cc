// SPDX-License-Identifier: MIT
#include "setup/from_dos_change.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/dos_names.h"
#include "base/fatal_error.h"
#include "base/own_files.h"
#include "base/whole_files.h"
#include "setup/from_dos_formats.h"
#include "setup/from_dos_tools.h"

namespace karvent {

namespace fs = std::filesystem;

void Steps::done() {
  // A stop asked for by a signal comes before the count and the hook, so the hook sees only steps
  // after which the run goes on. The first is number 1.
  stop_if_asked();
  if (hook_) hook_(++count_);
}

Journal journal_for(const Plan& plan, const std::string& backup) {
  Journal journal;
  journal.backup = backup;
  // archive_texts runs parallel to archives, so one index serves both. DATA/KARDATA.ARJ turned
  // into DATA/KARDATA.zip gives two steps, replace the .zip and then remove the .ARJ; in that
  // order one of them is there at every moment. An archive that keeps its path gives only the
  // first.
  for (std::size_t i = 0; i < plan.archives.size(); ++i) {
    if (!plan.archive_texts[i].changes()) continue;
    const FoundArchive& archive = plan.archives[i];
    journal.steps.push_back({JournalStep::Kind::kReplace, archive.target});
    if (archive.target != archive.path) {
      journal.steps.push_back({JournalStep::Kind::kRemove, archive.path});
      journal.made.push_back(archive.target);
    }
  }
  if (plan.config_changes()) journal.steps.push_back({JournalStep::Kind::kReplace, plan.config_path});
  return journal;
}

void prepare_change(const Plan& plan, Journal& journal, BackupFolder& backup, Steps& steps) {
  for (const JournalStep& step : journal.steps) {
    // A target that does not exist yet has nothing to keep, but still counts as a step.
    if (fs::exists(step.target)) backup.keep(step.target);
    steps.done();
  }
  for (std::size_t i = 0; i < plan.archives.size(); ++i) {
    if (!plan.archive_texts[i].changes()) continue;
    // The new archive must lie at its prepared path by now; only its mode and the flush are left
    // to do.
    finish_prepared(plan.archives[i].target);
    steps.done();
  }
  if (plan.config_changes()) {
    prepare_bytes(plan.config_path, with_lines_replaced(plan.config_bytes, plan.new_lines));
    steps.done();
  }
}

void apply_steps(const Journal& journal, Steps& steps) {
  for (const JournalStep& step : journal.steps) {
    if (step.kind == JournalStep::Kind::kReplace) {
      put_in_place(step.target);
    } else if (::unlink(step.target.c_str()) == 0) {
      sync_directory(step.target.has_parent_path() ? step.target.parent_path() : fs::path("."));
    } else if (errno != ENOENT) {
      throw_for_file(errno, "remove", step.target);
    }
    steps.done();
  }
}

void discard_unstarted(const Journal& journal) {
  // Not every step has a prepared file, so a failing unlink() is ignored. The journal goes last:
  // until then it still names what is to be cleared away.
  for (const JournalStep& step : journal.steps) ::unlink(prepared_path(step.target).c_str());
  BackupFolder(journal.backup).remove();
  remove_journal(journal);
}

namespace {

// For the shell, whatever the text holds.
std::string quoted(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789._/-+") == std::string::npos;
  if (plain) return text;
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> undo_of(const std::vector<fs::path>& made, const std::string& backup) {
  std::vector<std::string> commands;
  if (!made.empty()) {
    std::string remove = "rm -f --";
    for (const fs::path& file : made) remove += " " + quoted(file.string());
    commands.push_back(remove);
  }
  // The "/." copies what the folder holds, names with a leading dot included, and not the folder
  // itself.
  commands.push_back("cp -a " + quoted(backup) + "/. .");
  return commands;
}

}  // namespace

std::vector<std::string> undo_commands(const Journal& journal) { return undo_of(journal.made, journal.backup); }

std::vector<std::string> undo_commands_from_backup(const std::string& backup) {
  std::vector<fs::path> made;
  std::error_code error;
  for (fs::recursive_directory_iterator it(backup, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (!it->is_regular_file(ignored) || !equals_ignoring_case(it->path().stem().string(), kDataArchiveName)) continue;
    // A kept zip archive was replaced under its own name, so copying it back is enough and nothing
    // has to be removed.
    if (format_of_archive(it->path()) == ArchiveFormat::kZip) continue;
    // An archive of another format was replaced by the zip archive beside it.
    const fs::path relative = it->path().lexically_relative(backup);
    // The path below the backup folder is the path in the working directory:
    // from-dos-backup/DATA/KARDATA.ARJ gives DATA/KARDATA.zip.
    made.push_back(relative.parent_path() / std::string(kArchiveFileName));
  }
  std::sort(made.begin(), made.end());
  return undo_of(made, backup);
}

}  // namespace karvent
