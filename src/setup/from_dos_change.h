// SPDX-License-Identifier: MIT
// The change itself, in steps that a journal names before the first: every
// file that changes kept in the backup, every new file written beside its
// place, then each renamed into place, so that a run stopped at any step is
// finished by the next, and the undo gives back the folder as it was.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "setup/from_dos_backup.h"
#include "setup/from_dos_journal.h"
#include "setup/from_dos_plan.h"

namespace karvent {

// The hooks a test stops the run by, after each numbered step.
using StepHook = std::function<void(int step)>;

class Steps {
 public:
  explicit Steps(const StepHook& hook) : hook_(hook) {}
  // Stops where a signal asked it to, then tells the hook.
  void done();

 private:
  const StepHook& hook_;
  int count_ = 0;
};

// The steps of the change, and the files it makes.
Journal journal_for(const Plan& plan, const std::string& backup);

// Keeps every file that changes or goes, and writes every new file beside
// its place; nothing in the catalogue has changed when this returns.
void prepare_change(const Plan& plan, Journal& journal, BackupFolder& backup, Steps& steps);

// Puts each prepared file in place and removes what goes.
void apply_steps(const Journal& journal, Steps& steps);

// What a run stopped before its first change left: prepared files, a
// partial backup and its journal.
void discard_unstarted(const Journal& journal);

// The shell commands that give back the folder as it was before the first
// run: the files it made removed, the kept ones copied back.
std::vector<std::string> undo_commands(const Journal& journal);
// The same for a journal that cannot be read, from what its backup holds:
// each archive of another format kept there was replaced by KARDATA.zip
// beside it.
std::vector<std::string> undo_commands_from_backup(const std::string& backup);

}  // namespace karvent
