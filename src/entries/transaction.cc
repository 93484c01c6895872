// SPDX-License-Identifier: MIT
#include "entries/transaction.h"

#include "base/cp437.h"
#include "base/crc32.h"
#include "catalogue/program.h"
#include "entries/parked_texts.h"

namespace karvent {

// Gathers a command's plan and then carries it out with the journal told of each step. The
// planning calls only fill plan_, and begin() hands it over as it stands, so records, copies and
// steps must be planned before it. After that the records are written through undo_, which
// put_back() draws on, and run() takes steps by number. Named points along the way go to the
// program's hook.
Transaction::Transaction(Program& program, std::string command) : program_(program), undo_(program.index) {
  plan_.data_directory = program.current_data_directory;
  plan_.archive_path = program.data_archive_path;
  plan_.extract_command = program.extract_command();
  plan_.command = std::move(command);
  plan_.index_size = program.index.size();
}

// Has to come before write_records(), or the bytes kept as "before" would already be the new ones.
void Transaction::will_write(int n, const IndexRecord& after) {
  plan_.records.push_back({n, program_.index.read_record(n), after});
}

void Transaction::will_make(int n, CopyOrigin origin) { plan_.copies.push_back({n, origin}); }

// The number is the step's place in the plan: the first call gives 0, the second 1.
int Transaction::will_run(StepKind kind, int n, std::string text) {
  plan_.steps.push_back({kind, n, std::move(text)});
  return static_cast<int>(plan_.steps.size()) - 1;
}

void Transaction::edits_parked_text(const std::string& path) { plan_.parked_source = path; }

void Transaction::begin() {
  journal_.begin(plan_);
  reached("journal");
}

void Transaction::write_records() {
  for (const JournalRecord& record : plan_.records) {
    undo_.write(record.n, record.after);
    reached("record " + std::to_string(record.n));
  }
}

namespace {

// The steps that make a working copy from a text that exists elsewhere.
bool makes_a_working_copy(StepKind kind) {
  return kind == StepKind::kExtract || kind == StepKind::kCopy || kind == StepKind::kBlank || kind == StepKind::kImport;
}

}  // namespace

// A failed status is handed back, not acted on, so the caller decides whether later steps run.
int Transaction::run(int step) {
  const PlannedStep& planned = plan_.steps[static_cast<size_t>(step)];
  // Journalled before the shell starts, so a step cut short still shows as begun.
  journal_.step_begun(step);
  reached("begun " + std::to_string(step));
  const int status = run_shell(program_, planned.text);
  // Noted before the step's end, so that whoever finds the end finds what
  // the copy was as it was made.
  if (makes_a_working_copy(planned.kind)) note_made(planned.n);
  journal_.step_ended(step, status);
  reached("ended " + std::to_string(step));
  return status;
}

void Transaction::note_made(int n) {
  // Without a checksum nothing is noted.
  if (const std::optional<TextSum> sum = file_sum(std::to_string(n))) journal_.made(n, *sum);
}

void Transaction::copy_parked_text(const std::string& parked, int n) {
  // Noted before copying, from the parked text itself, since the copy is to have the same bytes.
  if (const std::optional<TextSum> sum = file_sum(cp437_to_utf8(parked))) journal_.made(n, *sum);
  reached("made " + std::to_string(n));
  karvent::copy_parked_text(parked, std::to_string(n));
  reached("copied " + std::to_string(n));
}

void Transaction::put_back(int n) {
  undo_.put_back(n);
  reached("put back " + std::to_string(n));
}

void Transaction::finish() {
  journal_.finish();
  reached("finished");
}

void Transaction::reached(const std::string& point) {
  // The hook may be unset.
  if (program_.on_transaction_step) program_.on_transaction_step(point);
}

}  // namespace karvent
