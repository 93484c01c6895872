// SPDX-License-Identifier: MIT
#include "setup/from_dos_archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>

#include "base/fatal_error.h"
#include "base/whole_files.h"
#include "setup/from_dos_backup.h"
#include "setup/from_dos_texts.h"
#include "setup/from_dos_tools.h"
#include "setup/from_dos_zip.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// unzip and zip are given names of the program's own in the work
// directory, so that neither ever reads a pattern or an option in the
// archive's real name.
fs::path read_name(const ArchiveTexts& texts) { return texts.work / "archive.zip"; }
fs::path result_name(const ArchiveTexts& texts) { return texts.work / "converted.zip"; }
fs::path texts_directory(const ArchiveTexts& texts) { return texts.work / "texts"; }

fs::path absolute_path(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) throw_for_file(error.value(), "find", path);
  return absolute;
}

void make_directory(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) throw_for_file(error.value(), "make the directory", path);
}

class Progress {
 public:
  Progress(std::ostream* out, const ArchiveTexts& texts, int total) : out_(out), texts_(texts), total_(total) {}
  void next() {
    if (out_ == nullptr) return;
    ++done_;
    *out_ << texts_.archive.string() << ": text " << done_ << " of " << total_ << (done_ == total_ ? "\n" : "\r")
          << std::flush;
  }

 private:
  std::ostream* out_;
  const ArchiveTexts& texts_;
  int total_;
  int done_ = 0;
};

void set_modified(const fs::path& file, std::time_t modified) {
  const struct timespec times[2] = {{modified, 0}, {modified, 0}};
  if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) throw_for_file(errno, "write", file);
}

// A text's fate by its bytes; a code page 437 one is written converted to
// `converted_path`, keeping its time.
void convert_text(const std::string& name, const std::string& bytes, const fs::path& converted_path,
                  std::time_t modified, ArchiveTexts& texts) {
  switch (kind_of_text(bytes)) {
    case TextKind::kUtf8:
      ++texts.already_utf8;
      return;
    case TextKind::kNotText:
      texts.left_alone.push_back({name, "not a text: it holds zero bytes"});
      return;
    case TextKind::kCodePage:
      break;
  }
  write_whole_file(converted_path, utf8_of_code_page_text(bytes), O_CREAT | O_TRUNC | O_NOFOLLOW);
  set_modified(converted_path, modified);
  texts.converted.push_back(name);
}

std::string why_left_alone(const ZipMember& member, int times_named) {
  if (times_named > 1) return "its name is held " + std::to_string(times_named) + " times";
  if (member.encrypted) return "encrypted";
  if (member.link) return "a symbolic link";
  if (member.folder) return "a folder";
  if (!is_entry_member_name(member.name)) return "not named by an entry number";
  return "";
}

// The members to convert, in the archive's order; the rest are noted.
std::vector<ZipMember> texts_of_zip(const std::vector<ZipMember>& members, ArchiveTexts& texts) {
  std::map<std::string, int> times_named;
  for (const ZipMember& member : members) ++times_named[member.name];
  std::vector<ZipMember> chosen;
  for (const ZipMember& member : members) {
    const std::string why = why_left_alone(member, times_named[member.name]);
    if (why.empty()) {
      chosen.push_back(member);
    } else {
      texts.left_alone.push_back({member.name, why});
    }
  }
  return chosen;
}

// The texts come out of one unzip -p, one after another in the archive's
// order, so that no more than one text is held at a time and nothing is
// written but what is converted.
void read_zip_texts(const std::vector<ZipMember>& chosen, ArchiveTexts& texts, std::ostream* progress) {
  if (chosen.empty()) return;
  std::vector<std::string> arguments{"unzip", "-p", "-P", "", read_name(texts).string()};
  for (const ZipMember& member : chosen) arguments.push_back(member.name);
  ToolOutput unzip({arguments, "take the texts out of " + texts.archive.string(), false, {}});
  Progress shown(progress, texts, static_cast<int>(chosen.size()));
  std::string bytes;  // one text at a time, in the same buffer
  for (const ZipMember& member : chosen) {
    stop_if_asked();
    unzip.read(member.size, bytes);
    if (bytes.size() != member.size) {
      throw FatalError(error_number::kAccessDenied,
                       {"unzip could not take member " + member.name + " out of " + texts.archive.string() + "."},
                       FatalError::Text::kUtf8);
    }
    convert_text(member.name, bytes, texts_directory(texts) / member.name, member.modified, texts);
    shown.next();
  }
  unzip.finish();
}

void convert_zip(ArchiveTexts& texts, std::ostream* progress) {
  const std::vector<ZipMember> members = zip_members(texts.archive);
  texts.members = static_cast<int>(members.size());
  const std::vector<ZipMember> chosen = texts_of_zip(members, texts);
  texts.texts = static_cast<int>(chosen.size());
  if (::symlink(absolute_path(texts.archive).c_str(), read_name(texts).c_str()) != 0) {
    throw_for_file(errno, "make a link in", texts.work);
  }
  read_zip_texts(chosen, texts, progress);
  if (texts.converted.empty()) return;

  copy_file_contents(texts.archive, result_name(texts));
  // -j stores each text under its own name, without the work directory;
  // -nw takes every name literally, and "--" ends the options.
  std::vector<std::string> zip{"zip", "-q", "-j", "-nw", result_name(texts).string(), "--"};
  for (const std::string& name : texts.converted) zip.push_back((texts_directory(texts) / name).string());
  run_tool({zip, "put the converted texts into a copy of " + texts.archive.string(), false, {}});
}

std::vector<fs::directory_entry> sorted_entries(const fs::path& dir) {
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) entries.push_back(*it);
  if (error) throw_for_file(error.value(), "read", dir);
  std::sort(entries.begin(), entries.end());
  return entries;
}

// What an archiver of another format took out: the texts named by entry
// numbers are converted where they lie, and all of it goes into one zip
// archive as it stands.
void convert_other_format(ArchiveTexts& texts, std::ostream* progress) {
  Extractor extractor =
      *extractor_for(texts.format, absolute_path(texts.archive), texts_directory(texts), program_on_path);
  ToolRun extract{{extractor.program}, "take the members out of " + texts.archive.string(), false, {}};
  extract.arguments.insert(extract.arguments.end(), extractor.arguments.begin(), extractor.arguments.end());
  if (extractor.program == "nomarch") extract.start_in = texts_directory(texts);
  run_tool(extract);

  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : sorted_entries(texts_directory(texts))) {
    const std::string name = entry.path().filename().string();
    std::error_code error;
    ++texts.members;
    if (entry.is_symlink(error)) {
      texts.left_alone.push_back({name, "a symbolic link"});
    } else if (entry.is_directory(error)) {
      texts.left_alone.push_back({name + "/", "a folder, with whatever it holds"});
    } else if (!is_entry_member_name(name)) {
      texts.left_alone.push_back({name, "not named by an entry number"});
    } else {
      files.push_back(entry.path());
    }
  }
  texts.texts = static_cast<int>(files.size());
  Progress shown(progress, texts, texts.texts);
  for (const fs::path& file : files) {
    stop_if_asked();
    std::error_code error;
    const auto stamp = fs::last_write_time(file, error);
    convert_text(file.filename().string(), read_whole_file(file), file, 0, texts);
    if (!error) fs::last_write_time(file, stamp, error);
    shown.next();
  }
  run_tool({{"zip", "-q", "-r", "-y", result_name(texts).string(), "."},
            "make a zip archive of the members of " + texts.archive.string(),
            false,
            texts_directory(texts)});
}

// The finished archive must hold every member the original held, under the
// same names, and unzip must read back what was put into it (all of it,
// for an archive of another format).
void check_result(const ArchiveTexts& texts, const std::vector<std::string>& original_names) {
  std::vector<std::string> names;
  for (const ZipMember& member : zip_members(result_name(texts))) names.push_back(member.name);
  std::vector<std::string> expected = original_names;
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  if (texts.format == ArchiveFormat::kZip && names != expected) {
    throw FatalError(error_number::kAccessDenied,
                     {"zip changed the members of the copy of " + texts.archive.string() + "; it is not used."},
                     FatalError::Text::kUtf8);
  }
  std::vector<std::string> test{"unzip", "-tqq", "-P", "", result_name(texts).string()};
  if (texts.format == ArchiveFormat::kZip) test.insert(test.end(), texts.converted.begin(), texts.converted.end());
  run_tool({test, "read back the converted copy of " + texts.archive.string(), true, {}});
}

}  // namespace

ArchiveTexts convert_archive(const fs::path& archive, ArchiveFormat format, const fs::path& work,
                             std::ostream* progress) {
  ArchiveTexts texts;
  texts.archive = archive;
  texts.format = format;
  texts.work = work;
  make_directory(texts_directory(texts));
  std::vector<std::string> original_names;
  if (format == ArchiveFormat::kZip) {
    for (const ZipMember& member : zip_members(archive)) original_names.push_back(member.name);
    convert_zip(texts, progress);
    if (texts.converted.empty()) return texts;
  } else {
    convert_other_format(texts, progress);
  }
  check_result(texts, original_names);
  texts.result = result_name(texts);
  return texts;
}

}  // namespace karvent
