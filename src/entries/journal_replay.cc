// SPDX-License-Identifier: MIT
#include "entries/journal_replay.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "base/ascii.h"
#include "base/cp437.h"
#include "base/crc32.h"
#include "base/dos_names.h"
#include "base/durable_files.h"
#include "base/fatal_error.h"
#include "base/files.h"
#include "base/own_files.h"
#include "base/whole_files.h"
#include "catalogue/program.h"
#include "entries/parked_texts.h"
#include "entries/sequence_failures.h"
#include "entries/shell_forms.h"
#include "entries/unstored_texts.h"
#include "screen/prompts.h"
#include "search/archive_members.h"
#include "search/store_signs.h"
#include "search/text_archive.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// Puts right, at the next start, a command that a kill interrupted, by comparing what the journal
// promised with what the archive and index now hold. Each journal is read and parsed into a plan
// and its progress, then put_right finishes a cut store, settles the records, settles the working
// copies, words the message and removes the journal, in that order. An Outcome carries the
// verdicts from the records to the working copies and on to the message. A journal whose turn has
// to wait is set aside under a numbered name in program.pending_journals, which
// refused_for_pending_journal consults.
constexpr std::string_view kJournalExtension = ".JNL";

std::string digits(int n) { return std::to_string(n); }

// The names in the working directory.
std::vector<std::string> names_here() {
  std::vector<std::string> names;
  DIR* listing = ::opendir(".");
  if (listing == nullptr) throw_for_file(errno, "read the folder", ".");
  while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
  ::closedir(listing);
  // readdir promises no order, so the names are sorted to make every start handle the journals in
  // the same sequence. The order is by bytes: KARVENT-P10.JNL comes before KARVENT-P2.JNL.
  std::sort(names.begin(), names.end());
  return names;
}

bool is_pending_name(std::string_view name) {
  if (!name.starts_with(kPendingJournalStem) || !name.ends_with(kJournalExtension)) return false;
  // The subtraction cannot wrap: the stem has no dot and the extension starts with one, so the two
  // tests above cannot match overlapping characters. KARVENT-P12.JNL has 15 characters, less 9 and
  // 4 leaves the 2 of "12".
  const std::string_view number =
      name.substr(kPendingJournalStem.size(), name.size() - kPendingJournalStem.size() - kJournalExtension.size());
  // Accepts just the form pending_name writes, so KARVENT-P0.JNL, KARVENT-P01.JNL and
  // KARVENT-P.JNL are not taken for journals.
  return !number.empty() && number[0] != '0' &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

InterruptedCommand read_journal(const std::string& name) {
  const std::string bytes = read_whole_file(name);
  std::optional<JournalContents> contents = parse_journal(bytes);
  // A journal that does not parse is an error and not a file to skip: passing over it would leave
  // its command half done without a word.
  if (!contents) {
    throw FatalError(error_number::kAccessDenied,
                     {"The journal " + name + " of an interrupted command cannot be read.",
                      "Put its command right by hand (the README says how), then move it away."},
                     FatalError::Text::kUtf8);
  }
  return {name, std::move(*contents)};
}

std::optional<int> store_step_of(const JournalPlan& plan, int n) {
  // The position in plan.steps is also the key under which progress notes a step, so the result
  // can go straight to begun() and ended(). The first store of n is the one found.
  for (size_t k = 0; k < plan.steps.size(); ++k) {
    if (plan.steps[k].kind == StepKind::kStore && plan.steps[k].n == n) return static_cast<int>(k);
  }
  return std::nullopt;
}

bool begun(const JournalProgress& progress, int step) { return progress.begun.count(step) > 0; }
// The result is empty while no end is noted, which is not the same as status 0. A bare test of it
// asks whether the step ended at all, even with a failing status; comparing it with 0 asks whether
// it ended well, and is false for an empty result.
std::optional<int> ended(const JournalProgress& progress, int step) {
  const auto found = progress.ended.find(step);
  if (found == progress.ended.end()) return std::nullopt;
  return found->second;
}

bool a_store_was_cut(const JournalPlan& plan, const JournalProgress& progress) {
  for (size_t k = 0; k < plan.steps.size(); ++k) {
    const int step = static_cast<int>(k);
    if (plan.steps[k].kind == StepKind::kStore && begun(progress, step) && !ended(progress, step)) return true;
  }
  return false;
}

// The file zip writes for an archive path of the forms ("notes/KARDATA"
// is notes/KARDATA.zip), in UTF-8.
std::string zip_file_of(std::string_view archive_path) {
  const std::string utf8 = cp437_to_utf8(archive_path);
  // The test looks at the last component alone and ignores case: "notes/KARDATA.zip" stays as it
  // is, while a folder named "old.zip" does not keep "old.zip/KARDATA" from gaining its extension.
  if (upper_cased(split_last_component(utf8).name).ends_with(".ZIP")) return utf8;
  return utf8 + ".zip";
}

// zip removes the archive and then renames its new one in: a kill between
// the two leaves the new one under its temporary name and no archive.
void finish_a_store_cut_short(const JournalPlan& plan, const JournalProgress& progress) {
  if (!a_store_was_cut(plan, progress)) return;
  const std::string archive = zip_file_of(plan.archive_path);
  // With the archive in place there is nothing to finish: either the old one was not yet removed
  // or the new one was already renamed in.
  if (exists(archive)) return;
  const std::string folder = folder_of(archive);
  std::optional<std::string> newest;
  struct timespec newest_time {};
  std::error_code error;
  // The error_code forms do not throw: a folder that cannot be listed ends the loop, and what was
  // found up to then decides.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    struct stat info;
    // lstat does not follow links, so a symbolic link under a temporary name is passed over, as is
    // a file that vanished since the listing.
    if (!is_zip_temporary_name(name) || ::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // Several temporary files may lie here from earlier kills. The latest modification time wins,
    // by seconds and then by nanoseconds; on a tie the one met first stays.
    if (!newest || info.st_mtim.tv_sec > newest_time.tv_sec ||
        (info.st_mtim.tv_sec == newest_time.tv_sec && info.st_mtim.tv_nsec > newest_time.tv_nsec)) {
      newest = it->path().string();
      newest_time = info.st_mtim;
    }
  }
  if (!newest) return;
  // A file cut off in mid-write must not take the archive's name, since later steps would judge
  // entries by it. The throw comes before any change, so both the file and the journal stay for
  // the user.
  if (!is_whole_zip_archive(*newest)) {
    throw FatalError(error_number::kAccessDenied,
                     {"A store was cut short: " + archive + " is missing, and " + *newest + " is not whole.",
                      "Look at both before anything else; " + std::string(kJournalFileName) + " waits."},
                     FatalError::Text::kUtf8);
  }
  if (::rename(newest->c_str(), archive.c_str()) != 0) throw_for_file(errno, "rename", *newest);
  // Makes the new name durable before the records are settled on the strength of it.
  sync_directory(folder);
}

// Removes the folder and all in it.
void remove_folder(const std::string& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  if (error) throw_for_file(error.value(), "remove", folder);
}

// "Cannot tell" is kept apart from "not held" because settle_records answers it from the journal's
// steps, whereas "not held" puts the record back at once.
enum class Verdict { kHeld, kNotHeld, kCannotTell };

// What the archive holds under an entry's name, for this journal: read
// once from a zip archive's directory, or asked of the configured extract.
class ArchiveJudge {
 public:
  ArchiveJudge(Program& program, const JournalPlan& plan) : program_(program), plan_(plan) {
    const std::optional<std::string> archive = data_archive_file(plan.data_directory);
    // No archive at all is a definite answer, that no member exists, and not a doubt. Where there
    // is an archive but members_ stays empty, each question goes to the configured extract
    // instead.
    if (!archive) {
      none_ = true;
      return;
    }
    members_ = ArchiveMembers::of(plan.data_directory);
  }

  // Whether member n is, byte for byte, the working copy n.
  Verdict holds_working_copy(int n) {
    // The working copy is the yardstick, so once it is deleted the archive's bytes have nothing to
    // be compared with and the caller must fall back on the noted status.
    const std::optional<TextSum> copy = file_sum(digits(n));
    if (!copy) return Verdict::kCannotTell;
    const std::optional<std::optional<TextSum>> member = member_sum(n);
    if (!member) return Verdict::kCannotTell;
    return *member && **member == *copy ? Verdict::kHeld : Verdict::kNotHeld;
  }

 private:
  // Nothing where it cannot be told; an empty sum where there is no member.
  std::optional<std::optional<TextSum>> member_sum(int n) {
    // The plain optional becomes a filled outer optional around an empty inner one, "told: no
    // member". Returning std::nullopt instead would leave the outer one empty, "cannot be told",
    // and holds_working_copy treats the two differently.
    if (none_) return std::optional<TextSum>();
    if (members_) {
      const std::optional<MemberFacts> facts = members_->member(n);
      if (!facts) return std::optional<TextSum>();
      // A member without a sum, or one that is a link, exists but gives no bytes to compare, so it
      // is neither held nor missing.
      if (!facts->sum || facts->link) return std::nullopt;
      return facts->sum;
    }
    return sum_by_extract(n);
  }

  // The configured extract, run in a private folder inside the working
  // directory, with the archive named as seen from there.
  std::optional<std::optional<TextSum>> sum_by_extract(int n) {
    // The command runs one folder deeper, so a relative path climbs one level first:
    // "notes/KARDATA" becomes "../notes/KARDATA". An absolute path holds from anywhere.
    const std::string seen = plan_.archive_path.starts_with('/') ? plan_.archive_path : "../" + plan_.archive_path;
    const std::string text = extract_form_of(plan_.extract_command, seen, n);
    // Checked before the folder is made, so this return leaves nothing behind to remove.
    if (text.size() > kLongestCommandText) return std::nullopt;
    std::string folder = "./" + std::string(kPrivateFolderStem) + "XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so from here on folder holds the real
    // name.
    if (::mkdtemp(folder.data()) == nullptr) return std::nullopt;
    run_shell_in(program_, utf8_to_cp437(folder), text);
    const std::string made = folder + "/" + digits(n);
    std::optional<TextSum> sum;
    struct stat info;
    const bool plain = ::lstat(made.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    // The sum is taken before the folder goes. A plain file that could not be read means "cannot
    // tell"; no plain file at all means the archive has no such member.
    if (plain) sum = file_sum(made);
    remove_folder(folder);
    if (plain && !sum) return std::nullopt;
    return sum;
  }

  Program& program_;
  const JournalPlan& plan_;
  bool none_ = false;
  std::optional<ArchiveMembers> members_;
};

// Record n holds what the command wrote: the store of n went in.
Verdict judge_store(const JournalPlan& plan, const JournalProgress& progress, ArchiveJudge& judge, int n) {
  const std::optional<int> store = store_step_of(plan, n);
  // Without a begun store the archive cannot hold the new text through this command, so the
  // archive is not asked.
  if (!store || !begun(progress, *store)) return Verdict::kNotHeld;
  // The bytes outrank the noted status, and the status counts only when they cannot be judged. A
  // store that ended with 1 is still held if the member equals the working copy; a store begun but
  // not ended, with no copy to compare, stays kCannotTell.
  const Verdict by_bytes = judge.holds_working_copy(n);
  if (by_bytes != Verdict::kCannotTell) return by_bytes;
  if (const std::optional<int> status = ended(progress, *store))
    return *status == 0 ? Verdict::kHeld : Verdict::kNotHeld;
  return Verdict::kCannotTell;
}

bool a_store_ended(const JournalPlan& plan, const JournalProgress& progress) {
  for (size_t k = 0; k < plan.steps.size(); ++k) {
    if (plan.steps[k].kind == StepKind::kStore && ended(progress, static_cast<int>(k)) == 0) return true;
  }
  return false;
}

// The record back to its bytes before the command, unless something else
// wrote it since (a journal that waited while another catalogue used the
// data directory).
void put_record_back(IndexFile& index, const JournalRecord& record) {
  // The whole record must still equal what the command wrote. That also makes a second run
  // harmless: a record already put back no longer equals its after bytes and is left alone.
  if (index.read_record(record.n) != record.after) return;
  index.write_record(record.n, record.before);
}

// The steps the command had not ended, run now from the journal's texts.
// A copy a kill caught before it was dated keeps its source's time, which
// a store that compares dates would pass over: each is dated as it goes in.
void run_steps_left(Program& program, const JournalPlan& plan, const JournalProgress& progress) {
  for (size_t k = 0; k < plan.steps.size(); ++k) {
    // A step that ended with any status is not repeated, while one that had begun without ending
    // is run again from its start. The plan's order is kept, since later steps may rest on earlier
    // ones.
    if (ended(progress, static_cast<int>(k))) continue;
    if (plan.steps[k].kind == StepKind::kStore) date_working_copy_now(plan.steps[k].n);
    run_shell(program, plan.steps[k].text);
  }
}

// settle_records fills stored, settle_working_copies adds to both maps, and outcome_message reads
// them. The keys are the numbers of entries and working copies.
struct Outcome {
  std::map<int, Verdict> stored;      // each record's entry: did its store go in
  std::map<int, std::string> parked;  // working copies parked, and where
};

Outcome settle_records(Program& program, const JournalPlan& plan, const JournalProgress& progress,
                       ArchiveJudge& judge) {
  Outcome outcome;
  bool cannot_tell = false;
  // Every record is judged before any is changed, because a single doubtful verdict can decide the
  // way for all of them: going forward with the steps left, or going back.
  for (const JournalRecord& record : plan.records) {
    const Verdict verdict = judge_store(plan, progress, judge, record.n);
    outcome.stored[record.n] = verdict;
    cannot_tell = cannot_tell || verdict == Verdict::kCannotTell;
  }
  if (cannot_tell && a_store_ended(plan, progress)) {
    run_steps_left(program, plan, progress);
    for (auto& [n, verdict] : outcome.stored) verdict = Verdict::kHeld;
    return outcome;
  }
  bool put_back = false;
  for (const JournalRecord& record : plan.records) {
    // kCannotTell lands here too when no store ended well, and is put back like kNotHeld.
    if (outcome.stored[record.n] == Verdict::kHeld) continue;
    put_record_back(program.index, record);
    put_back = true;
  }
  // The length the index had, where no record the command keeps lies past it.
  if (put_back && program.index.size() > plan.index_size) {
    // Starts from the old length and grows to the end of the furthest record that is kept. If the
    // index ended at record 29 and the command wrote 30 and 31, of which only 30 is held, the cut
    // falls right after 30.
    off_t needed = plan.index_size;
    for (const JournalRecord& record : plan.records) {
      if (outcome.stored[record.n] == Verdict::kHeld) needed = std::max(needed, end_of_record(record.n));
    }
    program.index.shorten_to(needed);
  }
  return outcome;
}

void remove_file(const std::string& path) {
  // A file already gone is the wanted result, so ENOENT is no failure; an earlier attempt may have
  // removed it.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw_for_file(errno, "remove", path);
}

StartingPoint starting_point_of(const JournalPlan& plan, const JournalProgress& progress, int n) {
  const auto made = progress.made.find(n);
  if (plan.parked_source.empty() && made != progress.made.end()) return {true, made->second};
  return {};
}

// Before the editor began, E's working copy is only what the extract (or
// the copy of a parked text) made; an import's is the user's file, which
// is still there, until the import ended.
bool may_have_been_changed(const JournalPlan& plan, const JournalProgress& progress, const JournalCopy& copy) {
  if (copy.origin == CopyOrigin::kCopied) return false;
  const StepKind maker = copy.origin == CopyOrigin::kEdited ? StepKind::kEdit : StepKind::kImport;
  for (size_t k = 0; k < plan.steps.size(); ++k) {
    if (plan.steps[k].kind != maker || plan.steps[k].n != copy.n) continue;
    // For an import, any noted end counts, whatever its status, since a failing import may still
    // have written the file.
    return copy.origin == CopyOrigin::kEdited ? begun(progress, static_cast<int>(k))
                                              : ended(progress, static_cast<int>(k)).has_value();
  }
  return false;
}

// A working copy an editor or an import may have changed is kept unless
// its text is in the archive or it is as the command made it.
void settle_working_copies(const JournalPlan& plan, const JournalProgress& progress, ArchiveJudge& judge,
                           Outcome& outcome) {
  for (const JournalCopy& copy : plan.copies) {
    const std::string name = digits(copy.n);
    struct stat info;
    if (::lstat(name.c_str(), &info) != 0) continue;
    if (!S_ISREG(info.st_mode) || !may_have_been_changed(plan, progress, copy)) {
      remove_partial_working_copy(copy.n);
      continue;
    }
    // The verdict of settle_records comes first, since it may rest on steps just run and not on a
    // comparison. A copy without a record of its own is judged here.
    const auto verdict = outcome.stored.find(copy.n);
    const bool stored = verdict != outcome.stored.end() ? verdict->second == Verdict::kHeld
                                                        : judge_store(plan, progress, judge, copy.n) == Verdict::kHeld;
    const auto made = progress.made.find(copy.n);
    // file_sum gives an empty result for a file it cannot read, which never equals the noted sum.
    // Such a copy, or one whose making was not noted, counts as changed and is parked instead of
    // removed.
    const bool unchanged = made != progress.made.end() && file_sum(name) == made->second;
    if (stored || unchanged) {
      remove_file(name);
    } else {
      const ParkRecord record{copy.n, ParkReason::kInterrupted, time_now(), starting_point_of(plan, progress, copy.n)};
      outcome.parked[copy.n] = park_file(plan.data_directory, name, record);
    }
    // The parked text is given up only once the archive has the edited one; until then it may be
    // the last copy of the user's text.
    if (stored && !plan.parked_source.empty()) remove_parked_text(plan.parked_source);
    // Records the verdict for copies that had no record, so that outcome_message can say the text
    // went in.
    if (stored) outcome.stored[copy.n] = Verdict::kHeld;
  }
  // E of a parked text cut after its store and its working copy's delete.
  if (!plan.parked_source.empty() && exists(cp437_to_utf8(plan.parked_source))) {
    // With the working copy gone the loop above passed it by, so the store's noted status is all
    // there is to go by: only an end with 0 releases the parked text.
    const std::optional<int> store = store_step_of(plan, plan.copies.empty() ? 0 : plan.copies.front().n);
    if (store && ended(progress, *store) == 0) remove_parked_text(plan.parked_source);
  }
}

// The numbers of the command's text: "M 12 30" gives 12 and 30.
std::vector<int> numbers_of(const std::string& command) {
  std::vector<int> numbers;
  size_t at = command.find(' ');
  while (at != std::string::npos) {
    const size_t next = command.find(' ', at + 1);
    // In "M 12 30" the first space is at 1 and the next at 4, so 2 characters from 2 give 12; then
    // no space follows 4, and npos takes the rest, 30.
    numbers.push_back(std::atoi(command.substr(at + 1, next == std::string::npos ? next : next - at - 1).c_str()));
    at = next;
  }
  return numbers;
}

bool in_use(const IndexFile& index, int n) { return !index.read_record(n).inactive(); }

// What each entry is now, in the command's own words.
std::string outcome_message(Program& program, const JournalPlan& plan, const Outcome& outcome) {
  const char kind = plan.command.empty() ? ' ' : plan.command.front();
  const std::vector<int> numbers = numbers_of(plan.command);
  const int n = numbers.empty() ? 0 : numbers.front();
  const std::string first = digits(n);
  if ((kind == 'C' || kind == 'M') && numbers.size() == 2) {
    const std::string second = digits(numbers[1]);
    const std::string head = "   " + std::string(1, kind) + " " + first + " to " + second + " was interrupted: ";
    // For C and M the words come from the index as it stands after settling, not from the
    // verdicts, so this must run after settle_records. For "M 12 30" with 12 unused and 30 in use
    // it ends "12 is not used, 30 holds its text."
    const bool target = in_use(program.index, numbers[1]);
    if (kind == 'C') return head + second + (target ? " holds the copy." : " is not used.");
    const bool source = in_use(program.index, n);
    return head + first + (source ? " keeps its text, " : " is not used, ") + second +
           (target ? (source ? " holds its copy." : " holds its text.") : " is not used.");
  }
  const std::string head = "   " + std::string(1, kind) + " " + first + " was interrupted";
  // A parked text is reported ahead of the entry's state, because the user needs its path to find
  // it again.
  if (const auto parked = outcome.parked.find(n); parked != outcome.parked.end()) {
    return with_path(head + (kind == 'I' ? "; the imported text waits in " : "; the edited text waits in "),
                     parked->second, ".");
  }
  const auto stored = outcome.stored.find(n);
  const bool went_in = stored != outcome.stored.end() && stored->second == Verdict::kHeld;
  switch (kind) {
    case 'E':
      return head + (went_in ? "; " + first + " holds the edited text." : "; " + first + " is as it was.");
    case 'I':
      return head + (went_in ? "; " + first + " holds the imported text." : "; " + first + " is not used.");
    case 'K':
      return head + ": " + first + (in_use(program.index, n) ? " keeps its text." : " is not used.");
    default:
      return head + "; nothing had changed.";
  }
}

std::string pending_name(int k) {
  return std::string(kPendingJournalStem) + std::to_string(k) + std::string(kJournalExtension);
}

}  // namespace

bool is_journal_name(std::string_view name) { return name == kJournalFileName || is_pending_name(name); }

std::vector<InterruptedCommand> interrupted_commands() {
  // In the sorted names "KARVENT-P1.JNL" precedes "KARVENT.JNL", as '-' sorts before '.', so the
  // live journal has to be moved to the front. The partition is stable and keeps the others in
  // their sorted order.
  std::vector<InterruptedCommand> commands;
  for (const std::string& name : names_here()) {
    if (is_journal_name(name)) commands.push_back(read_journal(name));
  }
  // The live journal first: it is the newest.
  std::stable_partition(commands.begin(), commands.end(),
                        [](const InterruptedCommand& c) { return c.file == kJournalFileName; });
  return commands;
}

std::string put_right(Program& program, const InterruptedCommand& command) {
  const JournalPlan& plan = command.contents.plan;
  const JournalProgress& progress = command.contents.progress;
  finish_a_store_cut_short(plan, progress);
  // Built only after the cut store is finished, because the constructor looks for the archive once
  // and would otherwise settle on there being none.
  ArchiveJudge judge(program, plan);
  Outcome outcome = settle_records(program, plan, progress, judge);
  settle_working_copies(plan, progress, judge, outcome);
  const std::string message = outcome_message(program, plan, outcome);
  // The journal goes last: a kill at any earlier point leaves it in place, and the next start
  // settles the command again.
  remove_file(command.file);
  std::erase(program.pending_journals, command.file);
  return message;
}

std::string set_aside(Program& program, const InterruptedCommand& command) {
  std::string name = command.file;
  if (name == kJournalFileName) {
    int k = 1;
    while (exists(pending_name(k))) ++k;
    // Takes the lowest free number, so with P1 and P3 present the journal becomes P2 and no
    // waiting journal is overwritten by the rename. A journal that already waits keeps its name.
    name = pending_name(k);
    if (::rename(command.file.c_str(), name.c_str()) != 0) throw_for_file(errno, "rename", command.file);
    sync_directory(".");
  }
  // A waiting journal can be set aside again, so its name is added only if the list lacks it.
  if (std::find(program.pending_journals.begin(), program.pending_journals.end(), name) ==
      program.pending_journals.end()) {
    program.pending_journals.push_back(name);
  }
  return with_path(
      "   " + name + " waits for ",
      command.contents.plan.data_directory.empty() ? std::string("./") : command.contents.plan.data_directory,
      "; see the README.");
}

bool refused_for_pending_journal(Program& program, std::initializer_list<int> numbers) {
  for (const std::string& name : program.pending_journals) {
    // A listed journal that has since been moved away no longer blocks anything.
    if (!exists(name)) continue;
    const InterruptedCommand command = read_journal(name);
    const JournalPlan& plan = command.contents.plan;
    const bool here = same_data_directory(plan.data_directory, program.current_data_directory);
    for (const int n : numbers) {
      const bool copy =
          std::any_of(plan.copies.begin(), plan.copies.end(), [n](const JournalCopy& c) { return c.n == n; });
      const bool entry =
          std::any_of(plan.records.begin(), plan.records.end(), [n](const JournalRecord& r) { return r.n == n; });
      // Working copies lie in the working directory and are shared by all data directories, so a
      // named copy refuses the command whichever is current. An entry's number means the same
      // entry only within the journal's own data directory.
      if (!copy && !(here && entry)) continue;
      show_message(program, with_path("   " + name + " names " + digits(n) + " and waits for ",
                                      plan.data_directory.empty() ? std::string("./") : plan.data_directory, "."));
      return true;
    }
  }
  return false;
}

void remove_private_folders_left() {
  // The names are gathered in full before the first removal, so deleting folders does not disturb
  // a listing still being read.
  for (const std::string& name : names_here()) {
    if (name.starts_with(kPrivateFolderStem)) remove_folder(name);
  }
}

}  // namespace karvent
