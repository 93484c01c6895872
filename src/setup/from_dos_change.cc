// SPDX-License-Identifier: MIT
#include "setup/from_dos_change.h"

#include <unistd.h>

#include <cerrno>

#include "base/fatal_error.h"
#include "base/whole_files.h"
#include "setup/from_dos_tools.h"

namespace karvent {

namespace fs = std::filesystem;

void Steps::done() {
  stop_if_asked();
  if (hook_) hook_(++count_);
}

Journal journal_for(const Plan& plan, const std::string& backup) {
  Journal journal;
  journal.backup = backup;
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
    if (fs::exists(step.target)) backup.keep(step.target);
    steps.done();
  }
  for (std::size_t i = 0; i < plan.archives.size(); ++i) {
    if (!plan.archive_texts[i].changes()) continue;
    prepare_copy(plan.archives[i].target, plan.archive_texts[i].result);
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
  for (const JournalStep& step : journal.steps) ::unlink(prepared_path(step.target).c_str());
  BackupFolder(journal.backup).remove();
  remove_journal(journal);
}

std::vector<std::string> undo_commands(const Journal& journal) {
  std::vector<std::string> commands;
  if (!journal.made.empty()) {
    std::string remove = "rm -f --";
    for (const fs::path& file : journal.made) remove += " '" + file.string() + "'";
    commands.push_back(remove);
  }
  commands.push_back("cp -a " + journal.backup + "/. .");
  return commands;
}

}  // namespace karvent
