// SPDX-License-Identifier: MIT
// What a run of --from-dos is about to change, written down before the
// first change, so that a run stopped half-way (killed, or a failure) is
// finished by the next one from the same backup, and the undo it names
// gives back the folder as it was before the first.
//
// It lies beside its backup folder (from-dos-backup.unfinished), not in
// it, so that copying the backup back copies nothing else.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace karvent {

struct JournalStep {
  enum class Kind { kReplace, kRemove };
  Kind kind = Kind::kReplace;
  std::filesystem::path target;  // replaced by its prepared file, or removed (its copy is in the backup)
};

struct Journal {
  std::string backup;  // the backup folder's name
  // False while the backup and the new files are being written: nothing
  // has changed yet, and a run that finds it so starts afresh.
  bool changing = false;
  std::vector<JournalStep> steps;           // in their order; KARVENT.CFG last
  std::vector<std::filesystem::path> made;  // files there were not before

  std::filesystem::path path() const { return backup + ".unfinished"; }
};

// A file named as a journal that cannot be read, or holds no journal.
struct UnreadableJournal {
  std::string name;
  std::string why;  // UTF-8, after "cannot be read: "
};

// The journal of a stopped run in the working directory, if there is one;
// throws nothing for one it cannot read, but says so in `unreadable`.
std::optional<Journal> find_journal(std::optional<UnreadableJournal>& unreadable);

// Written whole beside the old one and renamed over it, flushed to disk.
void write_journal(const Journal& journal);
void remove_journal(const Journal& journal);

}  // namespace karvent
