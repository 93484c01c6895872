// SPDX-License-Identifier: MIT
// A command that changes texts is one transaction: its forms are planned
// and checked, its questions asked, then the journal is written, then its
// records, then its steps run, and at the end it is finished or put back,
// in that order. Whatever cuts it short (a kill, a fatal error, the input
// closed) leaves the journal, from which the next start puts it right.
#pragma once

#include <string>
#include <vector>

#include "entries/journal.h"
#include "entries/record_undo.h"

namespace karvent {

struct Program;

class Transaction {
 public:
  // `command` as the journal and the next start's message name it: "E 12".
  Transaction(Program& program, std::string command);

  // The plan, before begin(). Record n is read now for its bytes before.
  void will_write(int n, const IndexRecord& after);
  void will_make(int n, CopyOrigin origin);
  // Gives back the step's number, for run().
  int will_run(StepKind kind, int n, std::string text);
  // E of a parked text: the text it edits, removed once the store worked.
  void edits_parked_text(const std::string& path);

  // Writes the journal; every change comes after it.
  void begin();
  // The planned records, each with its bytes before kept for put_back.
  void write_records();
  // Runs the step's text and gives back its exit status; a step that makes
  // a working copy notes what it made (its checksum) before its end.
  int run(int step);
  bool worked(int step) { return run(step) == 0; }
  // E of a parked text: the working copy n made from it, whole or not at all.
  void copy_parked_text(const std::string& parked, int n);
  void put_back(int n);
  // The command is done, or given up with its records put back.
  void finish();

 private:
  void note_made(int n);
  void reached(const std::string& point);

  Program& program_;
  JournalPlan plan_;
  CommandJournal journal_;
  RecordUndo undo_;
};

}  // namespace karvent
