#include "setup/from_dos_archive.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "base/child_process.h"
#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/whole_files.h"
#include "setup/from_dos_backup.h"
#include "setup/from_dos_texts.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// The work copy has a name of the program's own, so that neither unzip nor
// zip ever reads a pattern or an option in the archive's real name.
fs::path work_copy(const ArchiveTexts& texts) { return texts.work / "archive.zip"; }
fs::path texts_directory(const ArchiveTexts& texts) { return texts.work / "texts"; }

std::string in_quotes(const std::string& name) { return "\"" + name + "\""; }

// unzip's status 1 is a warning after which everything it could take out
// is there (a member it skipped is then simply not converted). The empty
// password makes it skip an encrypted member rather than ask for one.
void run_tool(std::vector<std::string> arguments, const std::string& doing, bool warning_is_fine) {
  const std::string program = arguments.front();
  const ChildOutcome outcome = run_child(std::move(arguments));
  if (outcome.spawn_error != 0) {
    throw FatalError(error_number::kFileNotFound,
                     {"Cannot start " + program + ": " + std::strerror(outcome.spawn_error) + "."},
                     FatalError::Text::kUtf8);
  }
  const int status = exit_status_of(outcome.wait_status);
  if (status == 0 || (warning_is_fine && status == 1)) return;
  throw FatalError(error_number::kAccessDenied,
                   {program + " could not " + doing + " (exit status " + std::to_string(status) + ")."},
                   FatalError::Text::kUtf8);
}

// The catalogue names its members by entry numbers; a name of printable
// ASCII goes through unzip and zip unchanged, any other might not.
bool plain_member_name(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::vector<fs::directory_entry> sorted_entries(const fs::path& dir) {
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) entries.push_back(*it);
  if (error) throw_for_file(error.value(), "read", dir);
  std::sort(entries.begin(), entries.end());
  return entries;
}

void convert_one_text(const fs::path& file, ArchiveTexts& texts) {
  const std::string name = file.filename().string();
  const std::string bytes = read_whole_file(file);
  switch (kind_of_text(bytes)) {
    case TextKind::kUtf8:
      ++texts.already_utf8;
      return;
    case TextKind::kNotText:
      texts.left_alone.push_back(name + " (not a text: it holds zero bytes)");
      return;
    case TextKind::kCodePage:
      break;
  }
  std::error_code error;
  const fs::file_time_type stamp = fs::last_write_time(file, error);
  write_whole_file(file, utf8_of_code_page_text(bytes), O_CREAT | O_TRUNC | O_NOFOLLOW);
  if (!error) fs::last_write_time(file, stamp, error);
  texts.converted.push_back(name);
}

}  // namespace

ArchiveTexts convert_archive_texts(const fs::path& archive, const fs::path& work, std::ostream& progress) {
  ArchiveTexts texts;
  texts.archive = archive;
  texts.work = work;
  write_whole_file(work_copy(texts), read_whole_file(archive), O_CREAT | O_TRUNC | O_NOFOLLOW);
  run_tool({"unzip", "-qq", "-o", "-P", "", work_copy(texts).string(), "-d", texts_directory(texts).string()},
           "take the texts out of " + archive.string(), true);
  std::error_code not_there;
  if (!fs::is_directory(texts_directory(texts), not_there)) return texts;  // an archive without members

  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : sorted_entries(texts_directory(texts))) {
    const std::string name = entry.path().filename().string();
    std::error_code error;
    if (entry.is_symlink(error)) {
      texts.left_alone.push_back(name + " (a symbolic link)");
    } else if (entry.is_directory(error)) {
      texts.left_alone.push_back(name + "/ (a directory, with whatever it holds)");
    } else if (!plain_member_name(name)) {
      texts.left_alone.push_back(in_quotes(name) + " (not named as the catalogue names its texts)");
    } else if (entry.is_regular_file(error)) {
      files.push_back(entry.path());
    }
  }
  texts.texts = static_cast<int>(files.size());
  for (std::size_t n = 1; n <= files.size(); ++n) {
    progress << archive.string() << ": text " << n << " of " << files.size() << (n == files.size() ? "\n" : "\r")
             << std::flush;
    convert_one_text(files[n - 1], texts);
  }
  return texts;
}

void put_converted_texts_back(const ArchiveTexts& texts) {
  // -j stores each text under its own name, without the work directory;
  // -nw takes every name literally, and "--" ends the options.
  std::vector<std::string> zip{"zip", "-q", "-j", "-nw", work_copy(texts).string(), "--"};
  for (const std::string& name : texts.converted) zip.push_back((texts_directory(texts) / name).string());
  run_tool(std::move(zip), "put the converted texts into a copy of " + texts.archive.string(), false);
  run_tool({"unzip", "-tqq", "-P", "", work_copy(texts).string()},
           "read back the converted copy of " + texts.archive.string(), true);
  replace_file_with_copy(texts.archive, work_copy(texts));
}

}  // namespace karvent
