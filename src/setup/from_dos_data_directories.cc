// SPDX-License-Identifier: MIT
#include "setup/from_dos_data_directories.h"

#include <algorithm>
#include <system_error>

#include "base/cp437.h"
#include "base/dos_names.h"
#include "base/own_files.h"
#include "base/whole_files.h"
#include "catalogue/data_directory.h"
#include "index/index_record.h"
#include "search/zip_library.h"
#include "setup/from_dos_config.h"
#include "setup/from_dos_lines.h"
#include "setup/from_dos_members.h"
#include "setup/from_dos_tools.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// The files named KARDATA with any extension, in any case.
std::vector<std::string> archive_candidates(const std::string& directory) {
  const std::string utf8_dir = cp437_to_utf8(directory);
  // What follows the last slash of a directory is the start of the file name: "DATA/AB" looks in
  // DATA for names that begin with ABKARDATA, "DATA/" for those that begin with KARDATA. The added
  // X keeps the last part from being empty and is cut off again.
  const auto [dir, prefix] = split_last_component(utf8_dir + "X");
  const std::string file_prefix = prefix.substr(0, prefix.size() - 1) + std::string(kDataArchiveName);
  std::vector<std::string> found;
  std::error_code error;
  // A directory that cannot be read ends the loop and gives the names found so far, without an
  // error.
  for (fs::directory_iterator it(dir.empty() ? "." : dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() < file_prefix.size()) continue;
    const std::string head = name.substr(0, file_prefix.size());
    const std::string tail = name.substr(file_prefix.size());
    if (!equals_ignoring_case(head, file_prefix)) continue;
    // KARDATA and KARDATA.ARJ pass; KARDATA2 and KARDATA.ARJ.bak do not, as the rest must be empty
    // or a single extension.
    if (!tail.empty() && (tail.front() != '.' || tail.find('.', 1) != std::string::npos)) continue;
    if (is_regular_file(join_path(dir, name))) found.push_back(join_path(dir, name));
  }
  // A directory lists its files in no fixed order; sorting makes the choice and the messages the
  // same in each run.
  std::sort(found.begin(), found.end());
  return found;
}

// Only the last part of the path is compared, and without regard to case, so KARDATA.ZIP passes
// too. The name alone decides, whatever format the file has.
bool is_zip_name(const std::string& path) {
  return equals_ignoring_case(fs::path(path).filename().string(),
                              split_last_component(std::string(kArchiveFileName)).name);
}

int active_entries(const std::string& index) {
  const std::string bytes = read_whole_file(index);
  int active = 0;
  for (const IndexRecord& record : parse_index(bytes)) active += record.active() ? 1 : 0;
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
    // A missing archive is a problem only where the index has active entries; with none, or with
    // no index, the directory is passed over silently.
    const int active = has_index ? active_entries(index) : 0;
    if (active > 0) {
      plan.problems.push_back(index + " has " + entries_text(active) + ", but " + shown_directory(directory) +
                              " holds no archive KARDATA: their texts are missing.");
    }
    return;
  }
  std::string archive = candidates.front();
  // An archive with the zip name wins over the first in order: of KARDATA.ARJ and KARDATA.zip the
  // second is used and the first only gets a note. Several without a zip name leave no way to tell
  // which is in use, so none is planned.
  const auto zip_named = std::find_if(candidates.begin(), candidates.end(), is_zip_name);
  if (zip_named != candidates.end()) archive = *zip_named;
  if (candidates.size() > 1 && zip_named == candidates.end()) {
    plan.problems.push_back(shown_directory(directory) + " holds " + std::to_string(candidates.size()) +
                            " archives named KARDATA: they are left alone. Keep the one in use.");
    plan.must_stay.push_back(shown_directory(directory) + " holds " + std::to_string(candidates.size()) +
                             " archives named KARDATA");
    return;
  }
  for (const std::string& other : candidates) {
    if (other != archive) plan.notes.push_back(other + " is left alone: the catalogue uses " + archive + ".");
  }
  if (!has_index) {
    plan.problems.push_back(archive + " has no index KARVENT.KEY beside it, so the catalogue lists none of its texts.");
  }
  // Both paths have their links resolved, so an archive reached through a link that leads out of
  // this folder counts as outside.
  const fs::path relative = real_path(archive).lexically_relative(here);
  if (relative.empty() || *relative.begin() == "..") {
    plan.notes.push_back(archive + " is outside this folder: its texts are left as they are.");
    // An entry in must_stay makes keep_every_kind_where_one_must_stay() hold back every conversion
    // to zip. An archive that is zip already does not call for that.
    if (format_of_archive(archive) != ArchiveFormat::kZip)
      plan.must_stay.push_back(archive + " is outside this folder");
    return;
  }
  const fs::path path = fs::path(archive).lexically_normal();
  // Two directories may lead to one file by different paths; comparing the real paths keeps it
  // from being planned, and so converted, twice.
  if (std::any_of(plan.archives.begin(), plan.archives.end(),
                  [&](const FoundArchive& found) { return real_path(found.path) == real_path(path); })) {
    return;
  }
  const ArchiveFormat format = format_of_archive(path);
  if (format == ArchiveFormat::kZoo || format == ArchiveFormat::kUnknown) {
    plan.problems.push_back(archive + " is " +
                            (format == ArchiveFormat::kZoo ? "a ZOO archive" : "of a format not known") +
                            ", which unzip cannot read: it is left alone.");
    plan.must_stay.push_back(archive + " is " +
                             (format == ArchiveFormat::kZoo ? "a ZOO archive" : "of a format not known"));
    return;
  }
  if (is_read_only(path)) {
    plan.problems.push_back(archive + " is read-only: it is left alone.");
    if (format != ArchiveFormat::kZip) plan.must_stay.push_back(archive + " is read-only");
    return;
  }
  // KARDATA.ARJ gets KARDATA.zip beside it as its target. An ARJ archive that already bears the
  // zip name keeps its path and is replaced there, so journal_for() adds no step to remove it.
  const fs::path target =
      format == ArchiveFormat::kZip || is_zip_name(archive) ? path : path.parent_path() / std::string(kArchiveFileName);
  FoundArchive found{path, target, format};
  // Read now, so that a damaged archive stops the run before it changes
  // anything, and one that cannot become zip keeps every other as it is.
  if (format != ArchiveFormat::kZip) {
    // A damaged archive throws here; one that is sound but cannot be converted, such as a
    // password-protected one, gives a reason instead.
    const std::string why = read_dos_archive(path, format).stays_because;
    if (!why.empty()) {
      plan.must_stay.push_back(archive + " is an " + std::string(format_name(format)) + " archive, and " + why);
    }
  }
  // An archive with such a reason is added all the same: keep_every_kind_where_one_must_stay()
  // moves it to plan.staying.
  plan.archives.push_back(found);
}

}  // namespace

// Only an archive inside this folder is converted: the backup folder
// mirrors the paths below it, and the folder is what was copied.
void plan_archives(Plan& plan) {
  // Resolved once for all directories, since plan_directory() compares it with resolved archive
  // paths.
  const fs::path here = real_path(working_folder());
  for (const std::string& directory : directories_after_mapping(plan)) {
    if (!missing_directory(directory)) plan_directory(plan, directory, here);
  }
}

// This has to follow plan_archives(), which fills both lists it works on, and come before
// require_tools(), which asks for tools only for the archives still planned.
void keep_every_kind_where_one_must_stay(Plan& plan) {
  for (const UnmappedLine& line : plan.unmapped) {
    plan.must_stay.push_back(plan.config_name() + " line " + std::to_string(line.line) +
                             " is not placed, so the archive of its directory is not known");
  }
  if (plan.must_stay.empty()) return;
  plan.lines_3_and_4_kept = true;
  // Of two ARJ archives and a zip, where one ARJ is password-protected, both ARJ archives move to
  // plan.staying and the zip remains to be converted. Each is copied there before erase_if drops
  // it.
  std::erase_if(plan.archives, [&](const FoundArchive& archive) {
    if (archive.format == ArchiveFormat::kZip) return false;
    plan.staying.push_back(archive);
    return true;
  });
}

void require_tools(const Plan& plan) {
  // With no archive to convert, no tool is needed, and a catalogue without one must not fail for
  // lack of them.
  if (plan.archives.empty()) return;
  if (zip_library() == nullptr) {
    fail("karvent cannot read or write zip archives: " + zip_library_problem() + ".",
         "Install libzip4 (sudo apt-get install libzip4), then run karvent --from-dos again.");
  }
  for (const char* tool : {"unzip", "zip"}) {
    if (!program_on_path(tool)) {
      fail(std::string(tool) + " is not installed (not found on PATH); it is needed to convert the texts of " +
               plan.archives.front().path.string() + ".",
           "Install zip and unzip (sudo apt-get install zip unzip), then run karvent --from-dos again.");
    }
  }
  for (const FoundArchive& archive : plan.archives) {
    if (archive.format == ArchiveFormat::kZip) continue;
    // Only whether an extractor is found counts here. The check comes before any change, so a
    // missing program cannot stop the conversion halfway.
    if (!extractor_for(archive.format, archive.path, "", program_on_path)) {
      fail(archive.path.string() + " is an " + std::string(format_name(archive.format)) +
               " archive, and no program that reads one is installed.",
           missing_tool_advice(archive.format));
    }
  }
}

}  // namespace karvent
