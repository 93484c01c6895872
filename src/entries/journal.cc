// SPDX-License-Identifier: MIT
#include "entries/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "base/durable_files.h"
#include "base/files.h"
#include "base/whole_files.h"

namespace karvent {
namespace {

// Writes a command's plan to a journal file, appends progress lines while its steps run, and reads
// such a file back. The file holds kFirstLine, the plan's keyword lines, kPlanned and then
// progress lines, and parse_journal relies on that order. begin creates and opens the file, so it
// has to come before the progress calls; finish closes and removes it. Writers and readers share
// no description of the format, so a keyword or field order changed in one must be changed in the
// other.
constexpr std::string_view kFirstLine = "karvent journal";
constexpr std::string_view kPlanned = "planned";

struct KindName {
  StepKind kind;
  std::string_view name;
};
// These names are stored in the file: with one renamed, a journal written under the old name is
// refused as a whole. A kind missing here is written as an empty name, which kind_from does not
// accept either.
constexpr KindName kKindNames[] = {
    {StepKind::kExtract, "extract"}, {StepKind::kEdit, "edit"},     {StepKind::kView, "view"},
    {StepKind::kStore, "store"},     {StepKind::kDelete, "delete"}, {StepKind::kLeftovers, "leftovers"},
    {StepKind::kCopy, "copy"},       {StepKind::kBlank, "blank"},   {StepKind::kImport, "import"},
    {StepKind::kExport, "export"},
};

struct OriginName {
  CopyOrigin origin;
  std::string_view name;
};
constexpr OriginName kOriginNames[] = {
    {CopyOrigin::kEdited, "edited"}, {CopyOrigin::kImported, "imported"}, {CopyOrigin::kCopied, "copied"}};

// Texts go on one line: a configuration line may hold a line feed.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // The backslash is doubled too; otherwise a backslash followed by the letter n in a path would
    // come back as a line feed.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescaped(std::string_view text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    // A lone backslash at the end is kept as it is; a backslash before any letter but n or r gives
    // just that letter.
    if (text[k] != '\\' || k + 1 == text.size()) {
      out += text[k];
      continue;
    }
    const char next = text[++k];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

std::string hex(const IndexRecord& record) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : record.bytes()) {
    // Made unsigned before the shift, since a char above 127 may be negative and would index
    // outside kDigits. The byte 0xE9 gives 14 and 9, written "e9".
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

std::optional<IndexRecord> record_from_hex(std::string_view text) {
  // With an odd length the last pair would reach one character past the end of the text.
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t k = 0; k < text.size(); k += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + k, text.data() + k + 2, value, 16);
    // from_chars stops at a character that is no digit without calling it an error, so the end is
    // compared too: "4g" yields 4 but stops one short.
    if (error != std::errc() || end != text.data() + k + 2) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return IndexRecord::from_bytes(bytes);
}

template <typename Number>
std::optional<Number> number_from(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be the number: "12x" is refused, and so is a value too large for the
  // type.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The first word of `line`, taken off it.
std::string_view take_word(std::string_view& line) {
  const size_t blank = line.find(' ');
  const std::string_view word = line.substr(0, blank);
  // Just one blank is dropped, so a text that itself begins with blanks keeps them. Without a
  // blank, the whole line is the word and nothing remains.
  line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  return word;
}

std::optional<StepKind> kind_from(std::string_view name) {
  for (const KindName& kind : kKindNames) {
    if (kind.name == name) return kind.kind;
  }
  return std::nullopt;
}

std::optional<CopyOrigin> origin_from(std::string_view name) {
  for (const OriginName& origin : kOriginNames) {
    if (origin.name == name) return origin.origin;
  }
  return std::nullopt;
}

std::string_view origin_name(CopyOrigin origin) {
  for (const OriginName& name : kOriginNames) {
    if (name.origin == origin) return name.name;
  }
  return "";
}

// One line of the plan into `plan`; false where it is not one.
bool read_plan_line(std::string_view line, JournalPlan& plan) {
  const std::string_view key = take_word(line);
  if (key == "directory") {
    plan.data_directory = unescaped(line);
  } else if (key == "archive") {
    plan.archive_path = unescaped(line);
  } else if (key == "extract") {
    plan.extract_command = unescaped(line);
  } else if (key == "command") {
    plan.command = std::string(line);
  } else if (key == "size") {
    const std::optional<off_t> size = number_from<off_t>(line);
    if (!size) return false;
    plan.index_size = *size;
  } else if (key == "record") {
    // Each take_word moves `line` on, so these statements must stay in the order in which
    // plan_text writes the fields.
    const std::optional<int> n = number_from<int>(take_word(line));
    const std::optional<IndexRecord> before = record_from_hex(take_word(line));
    const std::optional<IndexRecord> after = record_from_hex(line);
    if (!n || !before || !after) return false;
    plan.records.push_back({*n, *before, *after});
  } else if (key == "copy") {
    const std::optional<int> n = number_from<int>(take_word(line));
    const std::optional<CopyOrigin> origin = origin_from(line);
    if (!n || !origin) return false;
    plan.copies.push_back({*n, *origin});
  } else if (key == "step") {
    const std::optional<StepKind> kind = kind_from(take_word(line));
    const std::optional<int> n = number_from<int>(take_word(line));
    if (!kind || !n) return false;
    // The command text stands last because it may hold blanks: what remains after the kind and the
    // number is taken whole.
    plan.steps.push_back({*kind, *n, unescaped(line)});
  } else if (key == "parked") {
    plan.parked_source = unescaped(line);
  } else {
    return false;
  }
  return true;
}

// Unlike a plan line, a progress line that can not be read is passed over and the journal still
// counts. A later "ended" or "made" line for the same number replaces the earlier one.
void read_progress_line(std::string_view line, JournalProgress& progress) {
  const std::string_view key = take_word(line);
  if (key == "begun") {
    if (const std::optional<int> step = number_from<int>(line)) progress.begun.insert(*step);
  } else if (key == "ended") {
    const std::optional<int> step = number_from<int>(take_word(line));
    const std::optional<int> status = number_from<int>(line);
    if (step && status) progress.ended[*step] = *status;
  } else if (key == "made") {
    const std::optional<int> n = number_from<int>(take_word(line));
    const std::optional<TextSum> sum = sum_from_text(line);
    if (n && sum) progress.made[*n] = *sum;
  }
}

}  // namespace

std::string_view step_kind_name(StepKind kind) {
  for (const KindName& name : kKindNames) {
    if (name.kind == kind) return name.name;
  }
  return "";
}

std::string plan_text(const JournalPlan& plan) {
  std::string text = std::string(kFirstLine) + "\n";
  text += "directory " + escaped(plan.data_directory) + "\n";
  text += "archive " + escaped(plan.archive_path) + "\n";
  text += "extract " + escaped(plan.extract_command) + "\n";
  // Written without escaping and read back the same way, so the command must hold no line feed; "I
  // 12" is such a text.
  text += "command " + plan.command + "\n";
  text += "size " + std::to_string(plan.index_size) + "\n";
  for (const JournalRecord& record : plan.records) {
    text += "record " + std::to_string(record.n) + " " + hex(record.before) + " " + hex(record.after) + "\n";
  }
  for (const JournalCopy& copy : plan.copies) {
    text += "copy " + std::to_string(copy.n) + " " + std::string(origin_name(copy.origin)) + "\n";
  }
  for (const PlannedStep& step : plan.steps) {
    text += "step " + std::string(step_kind_name(step.kind)) + " " + std::to_string(step.n) + " " + escaped(step.text) +
            "\n";
  }
  if (!plan.parked_source.empty()) text += "parked " + escaped(plan.parked_source) + "\n";
  // Standing last, this line tells parse_journal that the plan before it is complete.
  return text + std::string(kPlanned) + "\n";
}

std::optional<JournalContents> parse_journal(std::string_view bytes) {
  JournalContents contents;
  bool planned = false;
  bool first = true;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    // The line feed is the last byte of each line, so a line without one may be cut short: status
    // 127 torn after its first digit would read as 1.
    if (end == std::string_view::npos) break;  // a torn last line
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
    } else if (!planned) {
      if (line == kPlanned) {
        planned = true;
      } else if (!read_plan_line(line, contents.plan)) {
        return std::nullopt;
      }
    } else {
      read_progress_line(line, contents.progress);
    }
  }
  // An empty file, or one that ends before kPlanned, gets here with `planned` still false and
  // gives nothing.
  if (!planned || contents.plan.command.empty()) return std::nullopt;
  return contents;
}

// Closes but does not remove, so a journal whose finish was not reached stays on disk to be
// parsed.
CommandJournal::~CommandJournal() {
  if (fd_ >= 0) ::close(fd_);
}

void CommandJournal::begin(const JournalPlan& plan) {
  replace_file_durably(path_, plan_text(plan));
  // There is no O_CREAT, as the line above has just put the file in place. O_APPEND sends each
  // progress line to the end, O_CLOEXEC keeps the descriptor out of programs started by exec, and
  // O_NOFOLLOW makes the open fail if the path's last part is a symbolic link.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) throw_for_file(errno, "write", path_);
}

void CommandJournal::append(const std::string& line) {
  // Before begin and after finish, progress calls do nothing and raise no error.
  if (fd_ < 0) return;
  if (!write_all(fd_, line + "\n")) throw_for_file(errno, "write", path_);
}

// A step with this line but no "ended" line is one whose end was not recorded.
void CommandJournal::step_begun(int step) { append("begun " + std::to_string(step)); }

void CommandJournal::step_ended(int step, int status) {
  append("ended " + std::to_string(step) + " " + std::to_string(status));
}

void CommandJournal::made(int n, const TextSum& sum) { append("made " + std::to_string(n) + " " + to_text(sum)); }

void CommandJournal::finish() {
  if (fd_ < 0) return;
  ::close(fd_);
  // Cleared before the unlink, so that if the removal throws, the destructor does not close the
  // same descriptor number again.
  fd_ = -1;
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) throw_for_file(errno, "remove", path_);
}

}  // namespace karvent
