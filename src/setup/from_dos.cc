// SPDX-License-Identifier: MIT
#include "setup/from_dos.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "base/fatal_error.h"
#include "base/own_files.h"
#include "setup/from_dos_archive.h"
#include "setup/from_dos_backup.h"
#include "setup/from_dos_change.h"
#include "setup/from_dos_config.h"
#include "setup/from_dos_data_directories.h"
#include "setup/from_dos_journal.h"
#include "setup/from_dos_lines.h"
#include "setup/from_dos_locks.h"
#include "setup/from_dos_plan.h"
#include "setup/from_dos_report.h"
#include "setup/from_dos_summary.h"
#include "setup/from_dos_tools.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// The new zip archives, written beside the archives they replace while
// each is read; removed again where the run stops before its journal says
// that it is changing the folder.
class PreparedArchives {
 public:
  PreparedArchives() = default;
  ~PreparedArchives() {
    // Runs on an early return and on an exception alike; after keep() the list is empty and
    // nothing is removed.
    for (const fs::path& file : files_) ::unlink(file.c_str());
  }
  PreparedArchives(const PreparedArchives&) = delete;
  PreparedArchives& operator=(const PreparedArchives&) = delete;
  fs::path add(const fs::path& target) {
    const fs::path file = prepared_path(target);
    remove_left_by_a_killed_run(file);
    // Noted before anything is written there, so a conversion that throws half-way still has its
    // file removed.
    files_.push_back(file);
    return file;
  }
  // From here on the journal names them, for the next run to finish.
  void keep() { files_.clear(); }

 private:
  // The file, and libzip's own beside it (its name and six characters),
  // which a run killed while libzip wrote leaves.
  static void remove_left_by_a_killed_run(const fs::path& file) {
    ::unlink(file.c_str());
    const std::string stem = file.filename().string() + ".";
    std::error_code error;
    // A folder that cannot be listed ends the loop quietly: leftovers then stay, but the run goes
    // on.
    for (fs::directory_iterator it(file.parent_path().empty() ? "." : file.parent_path(), error), end;
         !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      // Both tests are needed: beside `a.zip`, the stem `a.zip.` has 6 characters, so
      // `a.zip.Xy12Zw` with 12 goes and `a.zip.bak` with 9 stays.
      if (name.starts_with(stem) && name.size() == stem.size() + 6) ::unlink(it->path().c_str());
    }
  }

  std::vector<fs::path> files_;
};

void examine_archives(Plan& plan, const WorkDirectory& work, PreparedArchives& prepared, std::ostream* progress) {
  for (std::size_t i = 0; i < plan.archives.size(); ++i) {
    const FoundArchive& archive = plan.archives[i];
    // A numbered directory for each archive, from 1, keeps members of the same name in two
    // archives apart.
    const fs::path own = work.path() / std::to_string(i + 1);
    // Added in the order of plan.archives, so that archive_texts[i] belongs to archives[i]; the
    // report at the end of convert relies on this.
    plan.archive_texts.push_back(
        convert_archive(archive.path, archive.format, own, prepared.add(archive.target), progress));
  }
}

// Without its journal, a run stopped half-way cannot be finished, nor the
// files it made known: the undo is read from what its backup holds.
int refuse_unreadable_journal(const UnreadableJournal& journal, std::ostream& err) {
  // Cuts the 11 characters of the ending without looking at them, so the name must have it:
  // `x.unfinished` belongs to the backup folder `x`.
  const std::string backup = journal.name.substr(0, journal.name.size() - std::string_view(".unfinished").size());
  print_fitted(err,
               journal.name + ", the journal of an earlier karvent --from-dos that stopped half-way, cannot be read: " +
                   journal.why + ".",
               kErrorPrefix);
  std::error_code error;
  if (!fs::is_directory(backup, error)) {
    print_fitted(err, "Its backup folder " + backup + "/ is not here either. Nothing was changed by this run.",
                 kErrorPrefix);
    return 1;
  }
  print_fitted(err, "The files it changed are kept, as they were, in " + backup + "/. Nothing was changed by this run.",
               kErrorPrefix);
  print_fitted(err, "To undo what it changed, run in this folder:", kErrorPrefix);
  for (const std::string& command : undo_commands_from_backup(backup)) print_fitted(err, command, "  ");
  print_fitted(err, "then remove " + journal.name + " and run karvent --from-dos again.", kErrorPrefix);
  return 1;
}

bool anything_to_change(const Plan& plan) {
  if (plan.config_changes()) return true;
  return std::any_of(plan.archive_texts.begin(), plan.archive_texts.end(),
                     [](const ArchiveTexts& texts) { return texts.changes(); });
}

// Where the run stands, for a failure's last words.
struct Progress {
  // report_failure goes by this pair: a journal without `changing` is discarded with its backup,
  // while `changing` keeps both and needs the journal set, since the undo is printed from it.
  std::optional<Journal> journal;  // once written
  bool changing = false;
};

void finish_earlier_run(Journal journal, Locks& locks, const StepHook& hook, Progress& progress, std::ostream& out) {
  for (const JournalStep& step : journal.steps) {
    const auto [dir, name] = split_last_component(step.target.string());
    // An empty directory must stay empty: a lone slash would name the root instead of the current
    // folder.
    const std::string prefix = dir.empty() ? "" : dir + "/";
    locks.take_index(cp437_to_utf8(own_file_path(utf8_to_cp437(prefix), kIndexFileName)));
  }
  // Set only after the locks are taken. Were the journal noted earlier, a failure in the loop
  // above would make report_failure discard the earlier run's journal and backup, though its
  // changes are half made.
  progress.journal = journal;
  progress.changing = true;
  print_fitted(out, "An earlier karvent --from-dos stopped half-way; this run finishes its work.");
  Steps steps(hook);
  apply_steps(journal, steps);
  // Removed only after every step is applied; until then the next run finds the journal and takes
  // the work up again.
  remove_journal(journal);
  progress.changing = false;
  print_fitted(out, "Done: the files it changed are kept, as they were, in " + journal.backup + "/.");
  print_undo(journal, out);
}

int convert(const std::optional<DosDirectory>& given, const StepHook& hook, Progress& progress, std::ostream& out,
            std::ostream& err) {
  Locks locks;
  // Locked before leftovers are removed and a journal is looked for, as what seems abandoned could
  // belong to a run still at work.
  locks.take_folder();
  locks.take_config();
  remove_abandoned_work_directories();
  std::optional<UnreadableJournal> unreadable;
  const std::optional<Journal> found = find_journal(unreadable);
  if (unreadable) return refuse_unreadable_journal(*unreadable, err);
  if (std::optional<Journal> earlier = found) {
    // A journal marked as changing is finished, and this run ends there, without planning anything
    // and without using `given`. One not so marked belongs to a run that had changed nothing yet:
    // its leavings are discarded and planning starts afresh.
    if (earlier->changing) {
      finish_earlier_run(*earlier, locks, hook, progress, out);
      return 0;
    }
    discard_unstarted(*earlier);
  }

  Plan plan;
  find_config_file(plan);
  plan_command_lines(plan);
  const std::optional<DosDirectory> folder = folder_origin(plan, given, out);
  plan_directory_lines(plan, folder);
  plan_archives(plan);
  keep_every_kind_where_one_must_stay(plan);
  require_tools(plan);
  plan_lines_3_and_4(plan);
  // Asked before the archives are converted, so that the refusal comes before the long work.
  if (plan.config_changes() && is_read_only(plan.config_path)) {
    fail(plan.config_name() + " is read-only, and its lines are to change with the texts.",
         "Make it writable (chmod u+w " + plan.config_name() + "), then run karvent --from-dos again.");
  }
  // Which indexes to lock is known only from the plan, but they must be held before the archives
  // are read.
  lock_indexes(locks, plan);
  const WorkDirectory work;
  PreparedArchives prepared;
  examine_archives(plan, work, prepared, ::isatty(STDOUT_FILENO) ? &out : nullptr);

  report_findings(plan, out);
  // Returning from here lets the destructor of `prepared` remove the new archives, as no journal
  // names them.
  if (!anything_to_change(plan)) {
    report_what_stays(plan, out);
    report_unmapped_lines(plan, out);
    if (plan.problems.empty() && plan.unmapped.empty()) {
      print_fitted(out, "Nothing to change: the configuration and the texts are ready for Linux.");
      return 0;
    }
    print_fitted(out, "Nothing was changed: what is named above is still to be put right.");
    return final_status(plan, folder.has_value(), err);
  }

  BackupFolder backup;
  backup.make();
  Journal journal = journal_for(plan, backup.name());
  progress.journal = journal;  // so that a failure from here on removes the backup folder again
  // Written first without the changing mark: a run killed while prepare_change works leaves a
  // journal that the next run discards rather than finishes.
  write_journal(journal);
  Steps steps(hook);
  steps.done();
  prepare_change(plan, journal, backup, steps);
  journal.changing = true;
  // The turning point, and its order matters. Should this write throw, `prepared` still removes
  // its files and progress holds the unmarked copy, so report_failure discards the backup. Once it
  // returns, the archives must stay, since the journal on disk promises them to the next run.
  write_journal(journal);
  prepared.keep();
  progress.journal = journal;
  progress.changing = true;
  steps.done();
  apply_steps(journal, steps);
  remove_journal(journal);
  progress.changing = false;

  print_fitted(out, "The files it changes are kept, as they were, in " + backup.name() + "/.");
  for (std::size_t i = 0; i < plan.archive_texts.size(); ++i) {
    report_texts(plan.archive_texts[i], plan.archives[i].target, out);
  }
  report_config_lines(plan, out);
  report_what_stays(plan, out);
  report_unmapped_lines(plan, out);
  print_fitted(out, "KARVENT.KEY is left as it is: the catalogue shows its descriptions as DOS did.");
  print_undo(journal, out);
  return final_status(plan, folder.has_value(), err);
}

void report_failure(const FatalError& failure, Progress& progress, std::ostream& err) {
  const std::vector<std::string> advice = failure.utf8_advice();
  for (const std::string& line : advice) print_fitted(err, line, kErrorPrefix);
  // The plain message is printed only where the failure carries no advice lines of its own.
  if (advice.empty()) print_fitted(err, failure.what(), kErrorPrefix);
  if (progress.changing) {
    print_fitted(err,
                 "Stopped half-way. Run karvent --from-dos again to finish; or undo what it changed:", kErrorPrefix);
    print_undo(*progress.journal, err);
    return;
  }
  // Stopped before the first change: what it wrote for it goes.
  if (progress.journal) {
    // This runs inside a handler of convert_from_dos, whose other handlers would not catch a
    // second FatalError, so it is caught here.
    try {
      discard_unstarted(*progress.journal);
    } catch (const FatalError&) {
      print_fitted(err, "Its unfinished backup " + progress.journal->backup + "/ is left; the next run removes it.",
                   kErrorPrefix);
    }
  }
  print_fitted(err, "Nothing was changed.", kErrorPrefix);
}

// A directory typed without quotes loses its backslashes to the shell:
// C:\KARVENT arrives as C:KARVENT.
bool lost_its_backslash(const std::string& text) {
  // `C:KARVENT` passes; `C:\KARVENT` and `C:/KARVENT` have their separator, and a bare `C:` is too
  // short. The cast is needed because isalpha takes no negative values, which a UTF-8 byte in a
  // plain char can be.
  return text.size() > 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         text.find_first_of("\\/") == std::string::npos;
}

}  // namespace

int convert_from_dos(const std::optional<std::string>& dos_directory, std::ostream& out, std::ostream& err,
                     const std::function<void(int step)>& after_step) {
  std::optional<DosDirectory> given;
  if (dos_directory) {
    given = parse_dos_directory(utf8_to_cp437(*dos_directory));
    if (!given) {
      print_fitted(err, "'" + *dos_directory + "' is not a DOS directory named from its drive's root.", kErrorPrefix);
      print_fitted(err, "Give one such as 'C:\\KARVENT'.", kErrorPrefix);
      // The suggestion puts the backslash back after the colon: `C:KARVENT` splits into `C:` and
      // `KARVENT` and is shown as `C:\KARVENT`.
      if (lost_its_backslash(*dos_directory)) {
        print_fitted(err,
                     "The shell takes a backslash away where it is not quoted: put the directory in single quotes, "
                     "as in  karvent --from-dos '" +
                         dos_directory->substr(0, 2) + "\\" + dos_directory->substr(2) + "'",
                     kErrorPrefix);
      }
      // 2 stands for a wrong argument, found before anything is locked or read; a run that fails
      // later gives 1.
      return 2;
    }
  }
  note_stop_signals();
  // Lives outside the try, so the handlers can still read how far convert came after its own
  // objects are destroyed.
  Progress progress;
  try {
    return convert(given, after_step, progress, out, err);
  } catch (const FatalError& failure) {
    // Sends out what was reported so far before the error lines, so that the two streams appear in
    // order.
    out.flush();
    report_failure(failure, progress, err);
  } catch (const std::bad_alloc&) {
    out.flush();
    report_failure(FatalError(error_number::kOutOfMemory, {"Out of memory."}, FatalError::Text::kUtf8), progress, err);
  }
  return 1;
}

}  // namespace karvent
