// SPDX-License-Identifier: MIT
// The journal of the command under way, KARVENT.JNL in the working
// directory (where the working copies live), under the working directory's
// lock. Before a command's first change (a record written, a command text
// run) it names the data directory, the command, the records it will write
// with their bytes before and after, the working copies it will make and
// the command texts it will run; it is written under a temporary name,
// synced and renamed, so that a half-written plan is never read. Each step
// is then noted as it starts and as it ends, and the journal removed after
// the last. The next start finds a journal that a kill left and puts the
// command right (journal_replay.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/crc32.h"
#include "base/own_files.h"
#include "index/index_file.h"

namespace karvent {

enum class StepKind { kExtract, kEdit, kView, kStore, kDelete, kLeftovers, kCopy, kBlank, kImport, kExport };

struct PlannedStep {
  StepKind kind = StepKind::kExtract;
  int n = 0;  // the working copy it acts on (for a COPY between two, the target)
  std::string text;
};

// What may have changed a working copy: an editor or an import (its bytes
// may be the only copy of a text), or only a form that copied a text that
// still exists elsewhere (an extract, a COPY, a blank).
enum class CopyOrigin { kEdited, kImported, kCopied };

struct JournalCopy {
  int n = 0;
  CopyOrigin origin = CopyOrigin::kCopied;
};

struct JournalRecord {
  int n = 0;
  IndexRecord before{};
  IndexRecord after{};
};

struct JournalPlan {
  std::string data_directory;   // the prefix, code page 437
  std::string archive_path;     // as the forms name it
  std::string extract_command;  // configuration line 3, to judge the archive by
  std::string command;          // "E 12", "M 12 30"
  off_t index_size = 0;         // the index's length before the command
  std::vector<JournalRecord> records;
  std::vector<JournalCopy> copies;
  std::vector<PlannedStep> steps;
  std::string parked_source;  // E of a parked text: that text's path; else empty
};

// What the journal noted as the command went.
struct JournalProgress {
  std::set<int> begun;
  std::map<int, int> ended;     // step -> exit status
  std::map<int, TextSum> made;  // working copy -> its bytes' sum as the command made it
};

struct JournalContents {
  JournalPlan plan;
  JournalProgress progress;
};

std::string plan_text(const JournalPlan& plan);
// Nothing where the bytes are not a whole journal plan; a torn last line of
// progress is left out.
std::optional<JournalContents> parse_journal(std::string_view bytes);

std::string_view step_kind_name(StepKind kind);

// The journal of the command that runs now.
class CommandJournal {
 public:
  explicit CommandJournal(std::string path = std::string(kJournalFileName)) : path_(std::move(path)) {}
  ~CommandJournal();
  CommandJournal(const CommandJournal&) = delete;
  CommandJournal& operator=(const CommandJournal&) = delete;

  void begin(const JournalPlan& plan);
  void step_begun(int step);
  void step_ended(int step, int status);
  void made(int n, const TextSum& sum);
  // The command is done: the journal goes.
  void finish();
  bool open() const { return fd_ >= 0; }

 private:
  void append(const std::string& line);

  std::string path_;  // UTF-8
  int fd_ = -1;
};

}  // namespace karvent
