#include "setup/from_dos.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "app/config_file.h"
#include "app/data_directory.h"
#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/files.h"
#include "base/own_files.h"
#include "base/whole_files.h"
#include "setup/from_dos_archive.h"
#include "setup/from_dos_backup.h"
#include "setup/from_dos_config.h"
#include "setup/from_dos_paths.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

constexpr int kLastCommandLine = 4;
constexpr int kFirstDirectoryLine = config_line_of(1);
constexpr std::string_view kProgram = "karvent --from-dos: ";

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
};

// What the conversion found to do, before it changes anything.
struct Plan {
  fs::path config_path;  // KARVENT.CFG in whatever case it has here
  std::string config_bytes;
  ConfigLines lines;                     // code page 437, as the catalogue reads them
  std::map<int, std::string> new_lines;  // line number: its new text, UTF-8
  std::vector<UnmappedLine> unmapped;
  std::vector<fs::path> archives;  // relative to the working directory, each once
  std::vector<ArchiveTexts> archive_texts;

  std::string config_name() const { return config_path.string(); }
};

void find_config_file(Plan& plan) {
  const std::string path = cp437_to_utf8(own_file_path("", kConfigFileName));
  if (!is_regular_file(path)) {
    fail("There is no KARVENT.CFG (in any case) in " + working_folder().string() + ".",
         "Run karvent --from-dos in the folder copied from DOS, the one that holds its KARVENT.CFG.");
  }
  plan.config_path = path;
  plan.config_bytes = read_whole_file(plan.config_path);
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
    if (line != linux_line && names_dos_program(line, program_on_path)) plan.new_lines[k] = linux_line;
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
    out << "This folder (" << folder_name << ") is taken for the DOS directory "
        << cp437_to_utf8(dos_directory_text(*guess)) << ", the one of its name in " << plan.config_name() << ".\n"
        << "If it was another, run  karvent --from-dos 'C:\\ITS\\PATH'  instead.\n";
  } else {
    out << "No DOS directory named " << folder_name << " is in " << plan.config_name()
        << ", so its DOS paths cannot be placed.\n";
  }
  return guess;
}

void plan_directory_lines(Plan& plan, const std::optional<DosDirectory>& folder) {
  for (int k = kFirstDirectoryLine; k <= kConfigLineCount; ++k) {
    const std::string& line = plan.lines[static_cast<std::size_t>(k - 1)];
    if (!is_dos_path(line)) continue;
    if (!folder) {
      plan.unmapped.push_back({k, cp437_to_utf8(line), "the DOS directory of this folder is not known"});
      continue;
    }
    const LineMapping mapping = map_data_directory(line, *folder, find_directory_in_any_case);
    if (mapping.linux_line) {
      plan.new_lines[k] = *mapping.linux_line;
    } else {
      plan.unmapped.push_back({k, cp437_to_utf8(line), mapping.reason});
    }
  }
}

// The data directory lines as the catalogue will read them once the
// configuration is rewritten.
std::vector<std::string> directories_after_mapping(const Plan& plan) {
  std::vector<std::string> directories;
  for (int k = kFirstDirectoryLine; k <= kConfigLineCount; ++k) {
    const auto changed = plan.new_lines.find(k);
    const std::string line =
        changed != plan.new_lines.end() ? utf8_to_cp437(changed->second) : plan.lines[static_cast<std::size_t>(k - 1)];
    if (!is_dos_path(line)) directories.push_back(line);
  }
  return directories;
}

// Only an archive inside this folder is converted: the backup folder
// mirrors the paths below it, and the folder is what was copied.
void plan_archives(Plan& plan, std::ostream& out) {
  const fs::path here = real_path(working_folder());
  for (const std::string& directory : directories_after_mapping(plan)) {
    const std::string archive = cp437_to_utf8(own_file_path(directory, kArchiveFileName));
    if (!is_regular_file(archive)) continue;
    const fs::path relative = real_path(archive).lexically_relative(here);
    if (relative.empty() || *relative.begin() == "..") {
      out << archive << " is outside this folder: its texts are left as they are.\n";
      continue;
    }
    if (std::find(plan.archives.begin(), plan.archives.end(), relative) == plan.archives.end()) {
      plan.archives.push_back(relative);
    }
  }
}

void require_archivers(const Plan& plan) {
  if (plan.archives.empty()) return;
  for (const char* tool : {"unzip", "zip"}) {
    if (!program_on_path(tool)) {
      fail(std::string(tool) + " is not installed (not found on PATH); it is needed to convert the texts of " +
               plan.archives.front().string() + ".",
           "Install zip and unzip (sudo apt-get install zip unzip), then run karvent --from-dos again.");
    }
  }
}

// A directory of its own under the system's temporary directory, removed
// with everything in it at the end.
class WorkDirectory {
 public:
  WorkDirectory() {
    std::error_code error;
    fs::path temporary = fs::temp_directory_path(error);
    if (error) temporary = "/tmp";
    std::string pattern = (temporary / "karvent-from-dos-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw_for_errno(errno, "make a directory in", "the temporary directory");
    path_ = pattern;
  }
  ~WorkDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void examine_archives(Plan& plan, const WorkDirectory& work, std::ostream& out) {
  for (std::size_t i = 0; i < plan.archives.size(); ++i) {
    const fs::path own = work.path() / std::to_string(i + 1);
    std::error_code error;
    fs::create_directory(own, error);
    if (error) throw_for_errno(error.value(), "make a directory in", "the temporary directory");
    plan.archive_texts.push_back(convert_archive_texts(plan.archives[i], own, out));
  }
}

bool anything_to_change(const Plan& plan) {
  if (!plan.new_lines.empty()) return true;
  for (const ArchiveTexts& texts : plan.archive_texts) {
    if (texts.changes()) return true;
  }
  return false;
}

void back_up(const Plan& plan, BackupFolder& backup, std::ostream& out) {
  if (!plan.new_lines.empty()) backup.keep(plan.config_path);
  for (const ArchiveTexts& texts : plan.archive_texts) {
    if (texts.changes()) backup.keep(texts.archive);
  }
  out << "The files it changes are kept, as they were, in " << backup.name() << "/.\n";
}

void report_texts(const ArchiveTexts& texts, std::ostream& out) {
  out << texts.archive.string() << ": ";
  if (texts.changes()) {
    out << texts.converted.size() << " of " << texts.texts << " texts converted from code page 437 to UTF-8";
  } else {
    out << "no text to convert (" << texts.texts << " texts)";
  }
  if (texts.already_utf8 > 0) out << "; " << texts.already_utf8 << " already UTF-8";
  out << ".\n";
  for (const std::string& member : texts.left_alone) out << "  left alone: " << member << '\n';
}

void rewrite_config_file(const Plan& plan, std::ostream& out) {
  if (plan.new_lines.empty()) return;
  replace_file(plan.config_path, with_lines_replaced(plan.config_bytes, plan.new_lines));
  for (const auto& [k, text] : plan.new_lines) {
    out << plan.config_name() << " line " << k << ":  "
        << shown_line(cp437_to_utf8(plan.lines[static_cast<std::size_t>(k - 1)])) << "  ->  " << shown_line(text)
        << '\n';
  }
}

void report_unmapped_lines(const Plan& plan, std::ostream& out) {
  for (const UnmappedLine& line : plan.unmapped) {
    out << plan.config_name() << " line " << line.line << ":  " << line.text << "  left as it was: " << line.reason
        << ".\n";
  }
}

// A line left as a DOS path makes the catalogue stop when it comes to it,
// so the conversion is not done yet.
int status_for_unmapped_lines(const Plan& plan, bool folder_known, std::ostream& err) {
  if (plan.unmapped.empty()) return 0;
  constexpr std::string_view kLinuxLine = "empty for this folder, or a directory below it ending in \"/\".";
  err << kProgram
      << (plan.unmapped.size() == 1 ? "A data directory line still names" : "Data directory lines still name")
      << " a DOS directory, which the catalogue refuses.\n";
  if (folder_known) {
    err << kProgram << "Correct the line by hand: " << kLinuxLine << '\n';
  } else {
    err << kProgram << "Give the DOS directory this folder was (karvent --from-dos 'C:\\ITS\\PATH'),"
        << " or correct the line by hand: " << kLinuxLine << '\n';
  }
  return 1;
}

int convert(const std::optional<DosDirectory>& given, BackupFolder& backup, std::ostream& out, std::ostream& err) {
  // Held to the end, so that no catalogue starts on what is half converted.
  ConfigChangeLock config_lock;
  if (const std::optional<std::string> in_use = config_lock.take()) {
    fail(*in_use, "Quit that catalogue first, then run karvent --from-dos again.");
  }
  Plan plan;
  find_config_file(plan);
  plan_command_lines(plan);
  const std::optional<DosDirectory> folder = folder_origin(plan, given, out);
  plan_directory_lines(plan, folder);
  plan_archives(plan, out);
  require_archivers(plan);
  const WorkDirectory work;
  examine_archives(plan, work, out);

  if (!anything_to_change(plan)) {
    out << "Nothing to change: the configuration and the texts are ready for Linux.\n";
    report_unmapped_lines(plan, out);
    return status_for_unmapped_lines(plan, folder.has_value(), err);
  }
  back_up(plan, backup, out);
  for (const ArchiveTexts& texts : plan.archive_texts) {
    if (texts.changes()) put_converted_texts_back(texts);
    report_texts(texts, out);
  }
  rewrite_config_file(plan, out);
  report_unmapped_lines(plan, out);
  out << "The index descriptions (KARVENT.KEY) are left as they are; the catalogue shows them as DOS did.\n"
      << "To undo it all:  cp -a " << backup.name() << "/. .\n";
  return status_for_unmapped_lines(plan, folder.has_value(), err);
}

}  // namespace

int convert_from_dos(const std::optional<std::string>& dos_directory, std::ostream& out, std::ostream& err) {
  std::optional<DosDirectory> given;
  if (dos_directory) {
    given = parse_dos_directory(utf8_to_cp437(*dos_directory));
    if (!given) {
      err << kProgram << "'" << *dos_directory << "' is not a DOS directory named from its drive's root,"
          << " such as 'C:\\KARVENT'.\n";
      return 2;
    }
  }
  BackupFolder backup;
  try {
    return convert(given, backup, out, err);
  } catch (const FatalError& failure) {
    out.flush();
    const std::vector<std::string> advice = failure.utf8_advice();
    for (const std::string& line : advice) err << kProgram << line << '\n';
    if (advice.empty()) err << kProgram << failure.what() << '\n';
    if (backup.made()) {
      err << kProgram << "Stopped. What it changed so far can be undone with:  cp -a " << backup.name() << "/. .\n";
    } else {
      err << kProgram << "Nothing was changed.\n";
    }
    return 1;
  }
}

}  // namespace karvent
