// SPDX-License-Identifier: MIT
#include "setup/from_dos.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <new>
#include <system_error>
#include <vector>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "base/fatal_error.h"
#include "base/file_descriptor.h"
#include "base/file_lock.h"
#include "base/files.h"
#include "base/own_files.h"
#include "base/whole_files.h"
#include "catalogue/config_file.h"
#include "catalogue/data_directory.h"
#include "setup/from_dos_archive.h"
#include "setup/from_dos_backup.h"
#include "setup/from_dos_config.h"
#include "setup/from_dos_formats.h"
#include "setup/from_dos_journal.h"
#include "setup/from_dos_paths.h"
#include "setup/from_dos_report.h"
#include "setup/from_dos_tools.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

constexpr int kLastCommandLine = 4;
constexpr int kExtractLine = 3;
constexpr int kStoreLine = 4;
constexpr int kFirstDirectoryLine = config_line_of(1);
constexpr std::string_view kProgram = "karvent --from-dos: ";
constexpr char kDosEndOfFile = '\x1a';
constexpr std::size_t kRecord = 31;

// A failure of this conversion, in plain lines for standard error.
[[noreturn]] void fail(const std::string& line, const std::string& advice = "") {
  std::vector<std::string> lines{line};
  if (!advice.empty()) lines.push_back(advice);
  throw FatalError(error_number::kAccessDenied, std::move(lines), FatalError::Text::kUtf8);
}

bool is_regular_file(const std::string& utf8_path) {
  struct stat info;
  return ::stat(utf8_path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// No write permission for anyone: the user has kept it from changes.
bool is_read_only(const fs::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

fs::path working_folder() {
  const std::optional<std::string> here = working_directory();
  if (!here) throw_for_file(errno, "find", "the working directory");
  return *here;
}

fs::path real_path(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  if (error) throw_for_file(error.value(), "find", path);
  return real;
}

// An empty line would show as nothing at all, so it is named in words.
std::string shown_line(const std::string& utf8) { return utf8.empty() ? "(empty: this folder)" : utf8; }

struct UnmappedLine {
  int line = 0;
  std::string text;    // UTF-8
  std::string reason;  // UTF-8
  std::string fix;     // UTF-8: what to write there instead
};

// One data archive of the catalogue, as found.
struct FoundArchive {
  fs::path path;    // relative to the working directory
  fs::path target;  // the zip archive it becomes: itself, or KARDATA.zip beside it
  ArchiveFormat format = ArchiveFormat::kZip;
};

// What the conversion found to do, before it changes anything.
struct Plan {
  fs::path config_path;      // KARVENT.CFG in whatever case it has here
  std::string config_bytes;  // with the DOS end-of-file bytes of its lines dropped
  bool config_cleaned = false;
  std::vector<int> end_of_file_lines;    // lines that ended in Ctrl+Z
  ConfigLines lines;                     // code page 437, as the catalogue reads them
  std::map<int, std::string> new_lines;  // line number: its new text, UTF-8
  std::map<int, std::string> new_command_lines;
  std::vector<UnmappedLine> unmapped;
  std::vector<FoundArchive> archives;  // each once
  std::vector<std::string> problems;   // each makes the exit status 1
  std::vector<std::string> notes;      // printed, no failure
  std::vector<ArchiveTexts> archive_texts;
  bool lines_3_and_4_kept = false;

  std::string config_name() const { return config_path.string(); }
  bool config_changes() const { return config_cleaned || !new_lines.empty(); }
};

// A DOS editor writes Ctrl+Z at the end of its file, and some at the end of
// each line; the catalogue would take it for a character of the line.
void drop_end_of_file_bytes(Plan& plan) {
  const ConfigLineSpans spans = config_line_spans(plan.config_bytes);
  std::string cleaned;
  std::size_t copied = 0;
  for (int k = 1; k <= kConfigLineCount; ++k) {
    const ByteSpan span = spans[static_cast<std::size_t>(k - 1)];
    std::size_t end = span.end;
    while (end > span.begin && plan.config_bytes[end - 1] == kDosEndOfFile) --end;
    if (end == span.end) continue;
    plan.end_of_file_lines.push_back(k);
    cleaned.append(plan.config_bytes, copied, end - copied);
    copied = span.end;
    // The last line read may end at the end of the file; it stays a line.
    if (span.end == plan.config_bytes.size() && k == kConfigLineCount && end == span.begin) cleaned += "\r\n";
  }
  if (plan.end_of_file_lines.empty()) return;
  cleaned.append(plan.config_bytes, copied);
  plan.config_bytes = std::move(cleaned);
  plan.config_cleaned = true;
}

void find_config_file(Plan& plan) {
  const std::string path = cp437_to_utf8(own_file_path("", kConfigFileName));
  if (!is_regular_file(path)) {
    fail("There is no KARVENT.CFG (in any case) in " + working_folder().string() + ".",
         "Run karvent --from-dos in the folder copied from DOS, the one that holds its KARVENT.CFG.");
  }
  plan.config_path = path;
  plan.config_bytes = read_whole_file(plan.config_path);
  plan.lines = parse_config_lines(plan.config_bytes);
  drop_end_of_file_bytes(plan);
  plan.lines = parse_config_lines(plan.config_bytes);
}

// A command line as the shell will get it, in the file system's encoding:
// its bytes where they are UTF-8 (a line written on Linux may name what code
// page 437 cannot), else the UTF-8 of its code page 437.
std::string command_line_as_run(const Plan& plan, int k) {
  const ByteSpan span = config_line_spans(plan.config_bytes)[static_cast<std::size_t>(k - 1)];
  std::string bytes = plan.config_bytes.substr(span.begin, span.end - span.begin);
  std::erase(bytes, '\0');
  return is_valid_utf8(bytes) ? bytes : cp437_to_utf8(bytes);
}

void plan_command_lines(Plan& plan) {
  for (int k = 1; k <= kLastCommandLine; ++k) {
    const std::string line = command_line_as_run(plan, k);
    const std::string linux_line(kDefaultConfigLines[static_cast<std::size_t>(k - 1)]);
    if (line != linux_line && names_dos_program(line, program_on_path)) plan.new_command_lines[k] = linux_line;
  }
}

bool has_dos_directory_line(const Plan& plan) {
  for (int k = kFirstDirectoryLine; k <= kConfigLineCount; ++k) {
    if (is_dos_path(plan.lines[static_cast<std::size_t>(k - 1)])) return true;
  }
  return false;
}

// The DOS directory this folder was: given, or guessed from its name.
std::optional<DosDirectory> folder_origin(const Plan& plan, const std::optional<DosDirectory>& given,
                                          std::ostream& out) {
  if (given || !has_dos_directory_line(plan)) return given;
  const std::string folder_name = working_folder().filename().string();
  const std::vector<std::string> directory_lines(plan.lines.begin() + kFirstDirectoryLine - 1, plan.lines.end());
  const std::optional<DosDirectory> guess = guess_dos_directory(directory_lines, folder_name);
  if (guess) {
    print_fitted(out, "This folder (" + folder_name + ") is taken for the DOS directory " +
                          cp437_to_utf8(dos_directory_text(*guess)) + ", the one of its name in " + plan.config_name() +
                          ".");
    print_fitted(out, "If it was another, run  karvent --from-dos 'C:\\ITS\\PATH'  instead.");
  } else {
    print_fitted(out, "No DOS directory named " + folder_name + " is in " + plan.config_name() +
                          ", so its DOS paths cannot be placed.");
  }
  return guess;
}

// What to write in a line that names a place this folder does not hold.
std::string fix_for_line(int k, const std::string& text, const std::optional<DosDirectory>& folder) {
  const std::string line = "Line " + std::to_string(k) + " names " + text;
  const DosPath path = parse_dos_path(utf8_to_cp437(text));
  if (path.drive == "A" || path.drive == "B") {
    return line + ", a floppy disk. Write an empty line there, or a folder such as backup/.";
  }
  if (!folder) return line + ". Give the DOS directory this folder was, or write an empty line there.";
  if (!path.drive.empty() && !folder->drive.empty() && path.drive != folder->drive) {
    return line +
           ", on another drive. Copy that folder into this one and write its name there (such as data/), "
           "or write an empty line.";
  }
  return line + ". Make that folder here and write its name there (such as notes/), or write an empty line.";
}

void plan_directory_lines(Plan& plan, const std::optional<DosDirectory>& folder) {
  for (int k = kFirstDirectoryLine; k <= kConfigLineCount; ++k) {
    const std::string& line = plan.lines[static_cast<std::size_t>(k - 1)];
    if (!is_dos_path(line)) continue;
    const std::string text = cp437_to_utf8(line);
    if (!folder) {
      plan.unmapped.push_back(
          {k, text, "the DOS directory of this folder is not known", fix_for_line(k, text, folder)});
      continue;
    }
    const LineMapping mapping = map_data_directory(line, *folder, find_directory_in_any_case);
    if (mapping.linux_line) {
      plan.new_lines[k] = *mapping.linux_line;
    } else {
      plan.unmapped.push_back({k, text, mapping.reason, fix_for_line(k, text, folder)});
    }
  }
}

// The data directory lines as the catalogue will read them once the
// configuration is rewritten, each once.
std::vector<std::string> directories_after_mapping(const Plan& plan) {
  std::vector<std::string> directories;
  for (int k = kFirstDirectoryLine; k <= kConfigLineCount; ++k) {
    const auto changed = plan.new_lines.find(k);
    const std::string line =
        changed != plan.new_lines.end() ? utf8_to_cp437(changed->second) : plan.lines[static_cast<std::size_t>(k - 1)];
    if (is_dos_path(line)) continue;
    if (std::find(directories.begin(), directories.end(), line) == directories.end()) directories.push_back(line);
  }
  return directories;
}

// The files named KARDATA with any extension, in any case.
std::vector<std::string> archive_candidates(const std::string& directory) {
  const std::string utf8_dir = cp437_to_utf8(directory);
  const auto [dir, prefix] = split_last_component(utf8_dir + "X");
  const std::string file_prefix = prefix.substr(0, prefix.size() - 1) + std::string(kDataArchiveName);
  std::vector<std::string> found;
  std::error_code error;
  for (fs::directory_iterator it(dir.empty() ? "." : dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() < file_prefix.size()) continue;
    const std::string head = name.substr(0, file_prefix.size());
    const std::string tail = name.substr(file_prefix.size());
    if (!equals_ignoring_case(head, file_prefix)) continue;
    if (!tail.empty() && (tail.front() != '.' || tail.find('.', 1) != std::string::npos)) continue;
    if (is_regular_file(join_path(dir, name))) found.push_back(join_path(dir, name));
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool is_zip_name(const std::string& path) {
  return equals_ignoring_case(fs::path(path).filename().string(),
                              split_last_component(std::string(kArchiveFileName)).name);
}

int active_entries(const std::string& index) {
  const std::string bytes = read_whole_file(index);
  int active = 0;
  for (std::size_t at = 0; at < bytes.size(); at += kRecord) active += bytes[at] == 'Y' ? 1 : 0;
  return active;
}

std::string entries_text(int count) {
  return std::to_string(count) + (count == 1 ? " active entry" : " active entries");
}

std::string shown_directory(const std::string& directory) {
  return directory.empty() ? "this folder" : cp437_to_utf8(directory);
}

// The archive of one data directory, and what is missing beside it.
void plan_directory(Plan& plan, const std::string& directory, const fs::path& here) {
  const std::string index = cp437_to_utf8(own_file_path(directory, kIndexFileName));
  const bool has_index = is_regular_file(index);
  const std::vector<std::string> candidates = archive_candidates(directory);
  if (candidates.empty()) {
    const int active = has_index ? active_entries(index) : 0;
    if (active > 0) {
      plan.problems.push_back(index + " has " + entries_text(active) + ", but " + shown_directory(directory) +
                              " holds no archive KARDATA: their texts are missing.");
    }
    return;
  }
  std::string archive = candidates.front();
  const auto zip_named = std::find_if(candidates.begin(), candidates.end(), is_zip_name);
  if (zip_named != candidates.end()) archive = *zip_named;
  if (candidates.size() > 1 && zip_named == candidates.end()) {
    plan.problems.push_back(shown_directory(directory) + " holds " + std::to_string(candidates.size()) +
                            " archives named KARDATA: they are left alone. Keep the one in use.");
    return;
  }
  for (const std::string& other : candidates) {
    if (other != archive) plan.notes.push_back(other + " is left alone: the catalogue uses " + archive + ".");
  }
  if (!has_index) {
    plan.problems.push_back(archive + " has no index KARVENT.KEY beside it, so the catalogue lists none of its texts.");
  }
  const fs::path relative = real_path(archive).lexically_relative(here);
  if (relative.empty() || *relative.begin() == "..") {
    plan.notes.push_back(archive + " is outside this folder: its texts are left as they are.");
    plan.lines_3_and_4_kept = true;
    return;
  }
  const fs::path path = fs::path(archive).lexically_normal();
  if (std::any_of(plan.archives.begin(), plan.archives.end(),
                  [&](const FoundArchive& found) { return real_path(found.path) == real_path(path); })) {
    return;
  }
  const ArchiveFormat format = format_of_archive(path);
  if (format == ArchiveFormat::kZoo || format == ArchiveFormat::kUnknown) {
    plan.problems.push_back(archive + " is " +
                            (format == ArchiveFormat::kZoo ? "a ZOO archive" : "of a format not known") +
                            ", which unzip cannot read: it is left alone.");
    plan.lines_3_and_4_kept = true;
    return;
  }
  if (is_read_only(path)) {
    plan.problems.push_back(archive + " is read-only: it is left alone.");
    plan.lines_3_and_4_kept = plan.lines_3_and_4_kept || format != ArchiveFormat::kZip;
    return;
  }
  const fs::path target =
      format == ArchiveFormat::kZip || is_zip_name(archive) ? path : path.parent_path() / std::string(kArchiveFileName);
  plan.archives.push_back({path, target, format});
}

// Only an archive inside this folder is converted: the backup folder
// mirrors the paths below it, and the folder is what was copied.
void plan_archives(Plan& plan) {
  const fs::path here = real_path(working_folder());
  for (const std::string& directory : directories_after_mapping(plan)) {
    if (!missing_directory(directory)) plan_directory(plan, directory, here);
  }
}

void require_tools(const Plan& plan) {
  if (plan.archives.empty()) return;
  for (const char* tool : {"unzip", "zip"}) {
    if (!program_on_path(tool)) {
      fail(std::string(tool) + " is not installed (not found on PATH); it is needed to convert the texts of " +
               plan.archives.front().path.string() + ".",
           "Install zip and unzip (sudo apt-get install zip unzip), then run karvent --from-dos again.");
    }
  }
  for (const FoundArchive& archive : plan.archives) {
    if (archive.format == ArchiveFormat::kZip) continue;
    if (!extractor_for(archive.format, archive.path, "", program_on_path)) {
      fail(archive.path.string() + " is an " + std::string(format_name(archive.format)) +
               " archive, and no program that reads one is installed.",
           missing_tool_advice(archive.format));
    }
  }
}

// The lines 3 and 4 for zip fit only a catalogue whose archives are all zip.
void plan_lines_3_and_4(Plan& plan) {
  for (const auto& [k, text] : plan.new_command_lines) {
    if ((k == kExtractLine || k == kStoreLine) && plan.lines_3_and_4_kept) continue;
    plan.new_lines[k] = text;
  }
}

// Files opened and locked for the whole run, so that no catalogue (in this
// folder or another) starts on what is half converted, and no second
// --from-dos runs here at the same time.
class Locks {
 public:
  Locks() = default;
  ~Locks() {
    for (const int fd : fds_) ::close(fd);
  }
  Locks(const Locks&) = delete;
  Locks& operator=(const Locks&) = delete;

  void take_folder() {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw_for_file(errno, "read", "this folder");
    fds_.push_back(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      fail("Another karvent --from-dos is converting this folder.",
           "Let it finish, then run karvent --from-dos again if need be.");
    }
  }
  void take_config() {
    if (const std::optional<Problem> in_use = config_lock_.take()) {
      fail(in_use->text, "Quit that catalogue first, then run karvent --from-dos again.");
    }
  }
  void take_index(const std::string& index) {
    std::error_code error;
    const fs::path file = fs::canonical(index, error);
    if (error || std::find(indexes_.begin(), indexes_.end(), file) != indexes_.end()) return;
    indexes_.push_back(file);
    int fd = ::open(index.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) fd = ::open(index.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    fds_.push_back(fd);
    if (!lock_whole_file(fd, LockOwner::kOpenFile)) {
      fail(index + in_use_ending(lock_holder(fd, LockOwner::kOpenFile)),
           "Quit that catalogue first, then run karvent --from-dos again.");
    }
  }

 private:
  ConfigChangeLock config_lock_;
  std::vector<int> fds_;
  std::vector<fs::path> indexes_;  // each locked once: a second lock of ours would meet the first
};

void lock_indexes(Locks& locks, const Plan& plan) {
  for (const std::string& directory : directories_after_mapping(plan)) {
    locks.take_index(cp437_to_utf8(own_file_path(directory, kIndexFileName)));
  }
}

constexpr std::string_view kWorkPrefix = "karvent-from-dos-";

fs::path temporary_directory() {
  std::error_code error;
  fs::path temporary = fs::temp_directory_path(error);
  return error ? fs::path("/tmp") : temporary;
}

// A directory of its own under the system's temporary directory, removed
// with everything in it on every way out but SIGKILL. It holds a lock for
// as long as the run lives, by which a later run tells one a killed run
// left behind.
class WorkDirectory {
 public:
  WorkDirectory() {
    std::string pattern = (temporary_directory() / (std::string(kWorkPrefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw_for_errno(errno, "make a directory in", "the temporary directory");
    path_ = pattern;
    lock_fd_ = ::open((path_ / ".lock").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lock_fd_ >= 0) ::flock(lock_fd_, LOCK_EX);
  }
  ~WorkDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    if (lock_fd_ >= 0) ::close(lock_fd_);
  }
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  int lock_fd_ = -1;
};

// Work directories whose run is gone: the lock in them is free, or (killed
// before it was made) there is none and the directory is old.
void remove_abandoned_work_directories() {
  std::error_code error;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(temporary_directory(), error), end; !error && it != end; it.increment(error)) {
    if (!it->path().filename().string().starts_with(kWorkPrefix)) continue;
    struct stat info;
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) continue;
    const FileDescriptor lock(::open((it->path() / ".lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // A run that has just made its directory may not hold its lock yet.
    std::error_code ignored;
    const auto age = now - fs::last_write_time(it->path(), ignored);
    const bool abandoned = lock.valid() ? age > std::chrono::seconds(10) && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0
                                        : age > std::chrono::minutes(1);
    if (abandoned) fs::remove_all(it->path(), ignored);
  }
}

void examine_archives(Plan& plan, const WorkDirectory& work, std::ostream* progress) {
  for (std::size_t i = 0; i < plan.archives.size(); ++i) {
    const fs::path own = work.path() / std::to_string(i + 1);
    plan.archive_texts.push_back(convert_archive(plan.archives[i].path, plan.archives[i].format, own, progress));
  }
}

bool anything_to_change(const Plan& plan) {
  if (plan.config_changes()) return true;
  return std::any_of(plan.archive_texts.begin(), plan.archive_texts.end(),
                     [](const ArchiveTexts& texts) { return texts.changes(); });
}

// The steps of the change, and the files it makes.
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

// The hooks a test stops the run by, after each numbered step.
using StepHook = std::function<void(int step)>;

class Steps {
 public:
  explicit Steps(const StepHook& hook) : hook_(hook) {}
  void done() {
    stop_if_asked();
    if (hook_) hook_(++count_);
  }

 private:
  const StepHook& hook_;
  int count_ = 0;
};

// Keeps every file that changes or goes, and writes every new file beside
// its place; nothing in the catalogue has changed when this returns.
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

// What a run stopped before its first change left: prepared files, a
// partial backup and its journal.
void discard_unstarted(const Journal& journal) {
  for (const JournalStep& step : journal.steps) ::unlink(prepared_path(step.target).c_str());
  BackupFolder(journal.backup).remove();
  remove_journal(journal);
}

// The shell commands that give back the folder as it was before the first
// run: the files it made removed, the kept ones copied back.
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

void print_undo(const Journal& journal, std::ostream& out) {
  const std::vector<std::string> commands = undo_commands(journal);
  std::string joined;
  for (const std::string& command : commands) joined += (joined.empty() ? "" : " && ") + command;
  const std::string line = "To undo it all:  " + joined;
  if (line.size() <= kReportColumns) {
    out << line << '\n';
    return;
  }
  out << "To undo it all, run in this folder:\n";
  for (const std::string& command : commands) print_fitted(out, command, "  ");
}

void report_texts(const ArchiveTexts& texts, const fs::path& target, std::ostream& out) {
  const std::string name = texts.archive.string();
  if (texts.format != ArchiveFormat::kZip) {
    print_fitted(out, name + ": an " + std::string(format_name(texts.format)) + " archive of " +
                          std::to_string(texts.members) + " members, made into the zip archive " + target.string() +
                          "; the original is kept in the backup.");
  }
  std::string line = name + ": ";
  if (!texts.converted.empty()) {
    line += std::to_string(texts.converted.size()) + " of " + std::to_string(texts.texts) +
            " texts made UTF-8 from code page 437";
  } else {
    line += "no text to convert (" + std::to_string(texts.texts) + " texts)";
  }
  if (texts.already_utf8 > 0) {
    line += "; " + std::to_string(texts.already_utf8) + (texts.already_utf8 == 1 ? " was" : " were") + " already";
  }
  print_fitted(out, line + ".");
  if (texts.left_alone.empty()) return;
  print_fitted(out, name + ": " + std::to_string(texts.left_alone.size()) + " of " + std::to_string(texts.members) +
                        " members left as they are:");
  for (const MemberLeftAlone& member : texts.left_alone) {
    print_fitted(out, "  left alone: " + member.name + " (" + member.why + ")");
  }
}

void report_config_lines(const Plan& plan, std::ostream& out) {
  for (const int k : plan.end_of_file_lines) {
    print_fitted(out, plan.config_name() + " line " + std::to_string(k) +
                          ":  the DOS end-of-file byte (Ctrl+Z) at its end dropped");
  }
  for (const auto& [k, text] : plan.new_lines) {
    print_fitted(out, plan.config_name() + " line " + std::to_string(k) + ":  " +
                          shown_line(cp437_to_utf8(plan.lines[static_cast<std::size_t>(k - 1)])) + "  ->  " +
                          shown_line(text));
  }
  if (plan.lines_3_and_4_kept &&
      (plan.new_command_lines.contains(kExtractLine) || plan.new_command_lines.contains(kStoreLine))) {
    print_fitted(out, plan.config_name() +
                          " lines 3 and 4 are left as they were: not every archive of the catalogue is a zip "
                          "archive in this folder now, and unzip and zip read only those.");
  }
}

void report_unmapped_lines(const Plan& plan, std::ostream& out) {
  for (const UnmappedLine& line : plan.unmapped) {
    print_fitted(out,
                 plan.config_name() + " line " + std::to_string(line.line) + ":  " + line.text + "  left as it was:");
    print_fitted(out, "  " + line.reason + ".");
    print_fitted(out, "  " + line.fix);
  }
}

void report_findings(const Plan& plan, std::ostream& out) {
  for (const std::string& note : plan.notes) print_fitted(out, note);
  for (const std::string& problem : plan.problems) print_fitted(out, problem);
}

// A line left as a DOS path makes the catalogue stop when it comes to it,
// and a problem named above is not solved, so the conversion is not done.
int final_status(const Plan& plan, bool folder_known, std::ostream& err) {
  if (!plan.problems.empty() && plan.unmapped.empty()) return 1;
  if (plan.unmapped.empty()) return 0;
  constexpr std::string_view kLinuxLine = "empty for this folder, or a directory below it ending in \"/\".";
  print_fitted(
      err,
      std::string(plan.unmapped.size() == 1 ? "A data directory line still names" : "Data directory lines still name") +
          " a DOS directory, which the catalogue refuses.",
      kProgram);
  if (folder_known) {
    print_fitted(err, "Correct the line by hand: " + std::string(kLinuxLine), kProgram);
  } else {
    print_fitted(err,
                 "Give the DOS directory this folder was (karvent --from-dos 'C:\\ITS\\PATH'), or correct the "
                 "line by hand: " +
                     std::string(kLinuxLine),
                 kProgram);
  }
  return 1;
}

// Where the run stands, for a failure's last words.
struct Progress {
  std::optional<Journal> journal;  // once written
  bool changing = false;
};

void finish_earlier_run(Journal journal, Locks& locks, const StepHook& hook, Progress& progress, std::ostream& out) {
  for (const JournalStep& step : journal.steps) {
    const auto [dir, name] = split_last_component(step.target.string());
    const std::string prefix = dir.empty() ? "" : dir + "/";
    locks.take_index(cp437_to_utf8(own_file_path(utf8_to_cp437(prefix), kIndexFileName)));
  }
  progress.journal = journal;
  progress.changing = true;
  print_fitted(out, "An earlier karvent --from-dos stopped half-way; this run finishes its work.");
  Steps steps(hook);
  apply_steps(journal, steps);
  remove_journal(journal);
  progress.changing = false;
  print_fitted(out, "Done: the files it changed are kept, as they were, in " + journal.backup + "/.");
  print_undo(journal, out);
}

int convert(const std::optional<DosDirectory>& given, const StepHook& hook, Progress& progress, std::ostream& out,
            std::ostream& err) {
  Locks locks;
  locks.take_folder();
  locks.take_config();
  remove_abandoned_work_directories();
  if (std::optional<Journal> earlier = find_journal()) {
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
  require_tools(plan);
  if (is_read_only(plan.config_path)) {
    plan.problems.push_back(plan.config_name() + " is read-only: it is left as it is.");
    plan.new_lines.clear();
    plan.new_command_lines.clear();
    plan.config_cleaned = false;
  }
  plan_lines_3_and_4(plan);
  lock_indexes(locks, plan);
  const WorkDirectory work;
  examine_archives(plan, work, ::isatty(STDOUT_FILENO) ? &out : nullptr);

  report_findings(plan, out);
  if (!anything_to_change(plan)) {
    print_fitted(out, "Nothing to change: the configuration and the texts are ready for Linux.");
    report_unmapped_lines(plan, out);
    return final_status(plan, folder.has_value(), err);
  }

  BackupFolder backup;
  backup.make();
  Journal journal = journal_for(plan, backup.name());
  progress.journal = journal;  // so that a failure from here on removes the backup folder again
  write_journal(journal);
  Steps steps(hook);
  steps.done();
  prepare_change(plan, journal, backup, steps);
  journal.changing = true;
  write_journal(journal);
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
  report_unmapped_lines(plan, out);
  print_fitted(out, "KARVENT.KEY is left as it is: the catalogue shows its descriptions as DOS did.");
  print_undo(journal, out);
  return final_status(plan, folder.has_value(), err);
}

void report_failure(const FatalError& failure, Progress& progress, std::ostream& err) {
  const std::vector<std::string> advice = failure.utf8_advice();
  for (const std::string& line : advice) print_fitted(err, line, kProgram);
  if (advice.empty()) print_fitted(err, failure.what(), kProgram);
  if (progress.changing) {
    print_fitted(err, "Stopped half-way. Run karvent --from-dos again to finish; or undo what it changed:", kProgram);
    print_undo(*progress.journal, err);
    return;
  }
  // Stopped before the first change: what it wrote for it goes.
  if (progress.journal) {
    try {
      discard_unstarted(*progress.journal);
    } catch (const FatalError&) {
      print_fitted(err, "Its unfinished backup " + progress.journal->backup + "/ is left; the next run removes it.",
                   kProgram);
    }
  }
  print_fitted(err, "Nothing was changed.", kProgram);
}

// A directory typed without quotes loses its backslashes to the shell:
// C:\KARVENT arrives as C:KARVENT.
bool lost_its_backslash(const std::string& text) {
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
      print_fitted(err, "'" + *dos_directory + "' is not a DOS directory named from its drive's root.", kProgram);
      print_fitted(err, "Give one such as 'C:\\KARVENT'.", kProgram);
      if (lost_its_backslash(*dos_directory)) {
        print_fitted(err,
                     "The shell takes a backslash away where it is not quoted: put the directory in single quotes, "
                     "as in  karvent --from-dos '" +
                         dos_directory->substr(0, 2) + "\\" + dos_directory->substr(2) + "'",
                     kProgram);
      }
      return 2;
    }
  }
  note_stop_signals();
  Progress progress;
  try {
    return convert(given, after_step, progress, out, err);
  } catch (const FatalError& failure) {
    out.flush();
    report_failure(failure, progress, err);
  } catch (const std::bad_alloc&) {
    out.flush();
    report_failure(FatalError(error_number::kOutOfMemory, {"Out of memory."}, FatalError::Text::kUtf8), progress, err);
  }
  return 1;
}

}  // namespace karvent
