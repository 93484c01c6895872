// SPDX-License-Identifier: MIT
// One whole E sequence (the editor a no-op, `true`) and one C sequence
// through the real shell runner, karvent-cmd, zip and unzip, on archives of
// 10, 100 and 999 members of 4 KiB each: the time of each sequence, how it
// grows with the archive, and the time of each command text on its own.
// Then what looking at how the steps ended costs a command: a record write
// kept for putting back, against a plain one.
//
//   karvent_sequence_bench BUILD_DIR [REPEATS]
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/program.h"
#include "catalogue/shell_runner.h"
#include "entries/entry_commands.h"
#include "entries/record_undo.h"
#include "entries/unstored_texts.h"
#include "support/archive_catalogue.h"
#include "support/bench_support.h"
#include "support/screen_model.h"

namespace karvent::bench {
namespace {

constexpr size_t kMemberSize = 4096;
constexpr int kArchiveSizes[] = {10, 100, 999};

const std::vector<std::string> kEditForms = {"extract", "editor", "store", "delete", "delete leftovers"};
const std::vector<std::string> kCopyForms = {"extract",      "copy",          "store source",
                                             "store target", "delete source", "delete target"};

// The real runner, timing every command text it is handed.
class TimedShell : public ShellRunner {
 public:
  int run(const std::string& text) override {
    const double start = milliseconds_now();
    const int status = real_.run(text);
    times_.push_back(milliseconds_now() - start);
    texts_.push_back(text);
    return status;
  }
  int run_in(const std::string& directory, const std::string& text) override { return real_.run_in(directory, text); }
  std::vector<double> take_times() { return std::exchange(times_, {}); }
  std::vector<std::string> take_texts() { return std::exchange(texts_, {}); }

 private:
  PosixShellRunner real_{find_interpreter()};
  std::vector<double> times_;
  std::vector<std::string> texts_;
};

// The command texts of a sequence as one script for sh: the same programs,
// and rm and cp for the built-in DEL and COPY.
std::string as_one_script(const std::vector<std::string>& texts) {
  std::string script;
  for (const std::string& text : texts) {
    if (!script.empty()) script += "; ";
    if (text.rfind("DEL ", 0) == 0) {
      script += "rm -f" + text.substr(3);
    } else if (text.rfind("COPY ", 0) == 0) {
      script += "cp" + text.substr(4);
    } else {
      script += text;
    }
  }
  return script;
}

// Medians over the repeats: the whole sequence and each of its forms.
struct SequenceTimes {
  std::vector<double> wholes;
  std::vector<std::vector<double>> forms;

  void add(double whole, const std::vector<double>& form_times) {
    wholes.push_back(whole);
    if (forms.size() < form_times.size()) forms.resize(form_times.size());
    for (size_t k = 0; k < form_times.size(); ++k) forms[k].push_back(form_times[k]);
  }
};

// A catalogue whose archive holds members 1 to size, every entry but the
// last one active: C copies entry 1 onto the last, E edits the middle one.
class SequenceCatalogue {
 public:
  explicit SequenceCatalogue(int size) : size_(size), catalogue_(shell_, {size, kMemberSize, size - 1}) {}

  double edit_once(SequenceTimes& times) { return run(edit_entry, {std::to_string(edited())}, times); }

  double copy_once(SequenceTimes& times) {
    // The target must be inactive again for every copy.
    catalogue_.program().index.write_record(size_, IndexRecord::not_used());
    return run(copy_entry, {"1", std::to_string(size_)}, times);
  }

  // The texts the last sequence ran, as one script for sh.
  std::string last_script() const { return as_one_script(last_texts_); }

  double script_once(const std::string& script) { return catalogue_.run_script(script); }

  uintmax_t archive_bytes() const { return catalogue_.archive_bytes(); }

 private:
  int edited() const { return std::max(1, size_ / 2); }

  double run(void (*command)(Program&), const std::vector<std::string>& replies, SequenceTimes& times) {
    const double whole = catalogue_.run(command, replies);
    const std::vector<double> form_times = shell_.take_times();
    last_texts_ = shell_.take_texts();
    times.add(whole, form_times);
    return whole;
  }

  int size_;
  TimedShell shell_;
  ArchiveCatalogue catalogue_;
  std::vector<std::string> last_texts_;
};

// A sequence run by the catalogue (one karvent-cmd for each text) against
// its texts run by one sh -c, interleaved and in turn first; medians.
void report_against_one_shell(SequenceCatalogue& catalogue, const std::string& name, int pairs, double goal,
                              double (SequenceCatalogue::*sequence_once)(SequenceTimes&)) {
  SequenceTimes unused;
  (catalogue.*sequence_once)(unused);
  const std::string script = catalogue.last_script();
  std::vector<double> by_catalogue;
  std::vector<double> by_one_shell;
  for (int k = 0; k < pairs; ++k) {
    if (k % 2 == 0) {
      by_catalogue.push_back((catalogue.*sequence_once)(unused));
      by_one_shell.push_back(catalogue.script_once(script));
    } else {
      by_one_shell.push_back(catalogue.script_once(script));
      by_catalogue.push_back((catalogue.*sequence_once)(unused));
    }
  }
  const double ratio = median(by_catalogue) / median(by_one_shell);
  const std::string value =
      fixed(ratio, 2) + " x (" + fixed(median(by_catalogue), 1) + " / " + fixed(median(by_one_shell), 1) + " ms)";
  print_figure(name + " against the same commands from one sh -c", value,
               goal > 0 ? "goal " + fixed(goal, 1) + " x" : "", goal > 0 ? meets_goal(ratio, goal) : "");
  print_note("sh -c \"" + script + "\"");
}

void report_sequence(const std::string& name, int size, const SequenceTimes& times,
                     const std::vector<std::string>& form_names) {
  print_figure(name + ", " + std::to_string(size) + " members", fixed(median(times.wholes), 1) + " ms");
  std::string where;
  for (size_t k = 0; k < times.forms.size() && k < form_names.size(); ++k)
    where += (k ? ", " : "") + form_names[k] + " " + fixed(median(times.forms[k]), 1);
  print_note(where);
}

// The one piece of work a command does beyond the run of its texts when it
// looks at how they ended: a record write reads the old bytes first. The
// status checks themselves are a comparison with 0 each.
struct UndoCost {
  double plain_microseconds = 0;
  double kept_microseconds = 0;
};

UndoCost measure_record_undo() {
  constexpr int kWrites = 20000;
  ScratchDirectory scratch("undo");
  ScreenModel screen;
  TimedShell unused_shell;
  Program program{screen, unused_shell};
  open_catalogue(program, scratch.path() / "data", 500);
  const IndexRecord record = IndexRecord::not_used();
  std::vector<double> plain;
  std::vector<double> kept;
  for (int round = 0; round < 5; ++round) {
    double start = milliseconds_now();
    for (int k = 0; k < kWrites; ++k) program.index.write_record(1 + k % 999, record);
    plain.push_back((milliseconds_now() - start) * 1e3 / kWrites);
    start = milliseconds_now();
    for (int k = 0; k < kWrites; ++k) {
      RecordUndo undo(program.index);  // one per command, as E, C, M, I and K make it
      undo.write(1 + k % 999, record);
    }
    kept.push_back((milliseconds_now() - start) * 1e3 / kWrites);
  }
  return {median(plain), median(kept)};
}

// What the guards of a C sequence cost on the files themselves: each
// working copy looked at before (nothing there), the folder of unstored
// texts read for both entries, and the extract's result looked at. Asked of
// a folder that does not exist, and of one crowded with 999 parked texts of
// other entries, which every lookup reads through.
struct FolderCost {
  double no_folder_microseconds = 0;
  double crowded_folder_microseconds = 0;
};

double measure_guards(Program& program) {
  constexpr int kRounds = 2000;
  std::vector<double> times;
  for (int round = 0; round < 5; ++round) {
    const double start = milliseconds_now();
    for (int k = 0; k < kRounds; ++k) {
      if (!clear_the_way(program, {1, 999}) || refused_for_unstored_text(program, {1, 999}) ||
          !extract_gave_a_plain_file(program, 1)) {
        throw std::runtime_error("a guard refused the sequence");
      }
    }
    times.push_back((milliseconds_now() - start) * 1e3 / kRounds);
  }
  return median(times);
}

FolderCost measure_unstored_folder() {
  ScratchDirectory scratch("unstored");
  std::filesystem::current_path(scratch.path());
  ScreenModel screen;
  TimedShell unused_shell;
  Program program{screen, unused_shell};
  open_catalogue(program, "data", 500);
  FolderCost cost;
  cost.no_folder_microseconds = measure_guards(program);
  std::filesystem::create_directory("data/UNSTORED");
  for (int n = 2; n <= 998; ++n) write_file("data/UNSTORED/" + std::to_string(n), "parked\n");
  write_file("data/UNSTORED/2.1", "parked\n");
  write_file("data/UNSTORED/3.1", "parked\n");
  cost.crowded_folder_microseconds = measure_guards(program);
  return cost;
}

}  // namespace
}  // namespace karvent::bench

int main(int argc, char** argv) {
  using namespace karvent::bench;
  if (argc < 2) {
    std::fprintf(stderr, "usage: karvent_sequence_bench BUILD_DIR [REPEATS]\n");
    return 2;
  }
  const std::filesystem::path build = std::filesystem::absolute(argv[1]);
  const int repeats = argc > 2 ? std::stoi(argv[2]) : 9;
  const std::filesystem::path start = std::filesystem::current_path();
  ::setenv("COMSPEC", (build / "karvent-cmd").c_str(), 1);
  print_heading("E (editor `true`) and C sequences, real karvent-cmd, zip and unzip, members of 4 KiB (ms, medians)");
  try {
    {
      SequenceCatalogue catalogue(kArchiveSizes[0]);
      const int pairs = std::max(3 * repeats, 21);
      report_against_one_shell(catalogue, "E sequence, 10 members,", pairs, 1.4, &SequenceCatalogue::edit_once);
      report_against_one_shell(catalogue, "C sequence, 10 members,", pairs, 0, &SequenceCatalogue::copy_once);
    }
    std::map<int, double> edit_medians;
    std::map<int, double> copy_medians;
    for (const int size : kArchiveSizes) {
      SequenceCatalogue catalogue(size);
      SequenceTimes edits;
      SequenceTimes copies;
      for (int k = 0; k < repeats; ++k) {
        catalogue.edit_once(edits);
        catalogue.copy_once(copies);
      }
      print_note("archive of " + std::to_string(size) + " members: " + std::to_string(catalogue.archive_bytes()) +
                 " bytes");
      report_sequence("E sequence", size, edits, kEditForms);
      report_sequence("C sequence", size, copies, kCopyForms);
      edit_medians[size] = median(edits.wholes);
      copy_medians[size] = median(copies.wholes);
    }
    print_figure("E growth, 999 members / 10", fixed(edit_medians[999] / edit_medians[10], 2) + " x");
    print_figure("C growth, 999 members / 10", fixed(copy_medians[999] / copy_medians[10], 2) + " x");
    const UndoCost undo = measure_record_undo();
    print_figure("record write, plain", fixed(undo.plain_microseconds, 2) + " us");
    print_figure("record write kept for putting back", fixed(undo.kept_microseconds, 2) + " us");
    print_note("a C sequence writes one record and an M two: " +
               fixed(2 * (undo.kept_microseconds - undo.plain_microseconds), 2) + " us more at most, beside " +
               fixed(copy_medians[10], 1) + " ms for the whole C sequence");
    const FolderCost folder = measure_unstored_folder();
    std::filesystem::current_path(start);
    print_figure("C's guards of its working copies, no UNSTORED/", fixed(folder.no_folder_microseconds, 1) + " us");
    print_figure("the same, UNSTORED/ of 999 other texts", fixed(folder.crowded_folder_microseconds, 1) + " us");
    print_note("beside " + fixed(copy_medians[10], 1) + " ms for the whole C sequence: " +
               fixed(100 * folder.crowded_folder_microseconds / (copy_medians[10] * 1e3), 2) + " % at most");
    return 0;
  } catch (const std::exception& failure) {
    std::filesystem::current_path(start);
    std::fprintf(stderr, "karvent_sequence_bench: %s\n", failure.what());
    return 1;
  }
}
