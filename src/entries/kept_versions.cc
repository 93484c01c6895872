// SPDX-License-Identifier: MIT
#include "entries/kept_versions.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "base/cp437.h"
#include "base/durable_files.h"
#include "base/file_descriptor.h"
#include "base/files.h"
#include "base/own_files.h"
#include "base/problem.h"
#include "base/whole_files.h"
#include "catalogue/program.h"
#include "entries/shell_forms.h"
#include "entries/versions_folder.h"
#include "screen/prompts.h"
#include "search/archive_members.h"
#include "search/text_archive.h"
#include "search/zip_directory.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

std::string utf8(std::string_view cp437) { return cp437_to_utf8(cp437); }

std::string why_not_written(int err) {
  if (err == ENOSPC || err == EDQUOT) return "disk full";
  return std::strerror(err);
}

// The folder, made where missing, with its closing "/" (code page 437).
std::optional<Problem> make_folder(const std::string& folder) {
  const std::string path = utf8(folder.substr(0, folder.size() - 1));
  if (::mkdir(path.c_str(), 0777) == 0) {
    sync_directory(folder_of(path));
    return std::nullopt;
  }
  if (errno == EEXIST) return std::nullopt;
  return Problem{why_not_written(errno)};
}

// The newest version of the folder, where there is one, is `sum`.
bool same_as_newest(const std::string& folder, const TextSum& sum) {
  const std::vector<std::string> names = version_names(folder);
  if (names.empty()) return false;
  const std::string newest = utf8(folder + names.back());
  struct stat info;
  if (::stat(newest.c_str(), &info) != 0 || static_cast<std::uint64_t>(info.st_size) != sum.size) return false;
  return file_sum(newest) == sum;
}

// Writes a new version of entry n's folder with what `fill` gives, under a
// temporary name, synced, renamed into place under the next name, the
// folder synced. The path, or why it could not be written.
struct Written {
  std::string path;
  std::optional<Problem> problem;
};

Written write_version(std::string_view data_directory, int n,
                      const std::function<std::optional<Problem>(const std::function<bool(std::string_view)>&)>& fill) {
  if (std::optional<Problem> problem = make_folder(versions_top_folder(data_directory))) return {"", problem};
  const std::string folder = versions_folder(data_directory, n);
  if (std::optional<Problem> problem = make_folder(folder)) return {"", problem};
  std::string temporary = utf8(folder) + ".karvent-new-XXXXXX";
  FileDescriptor fd(::mkstemp(temporary.data()));
  if (!fd.valid()) return {"", Problem{why_not_written(errno)}};
  ::fchmod(fd.get(), 0644);
  int write_error = 0;
  std::optional<Problem> problem = fill([&](std::string_view piece) {
    if (write_error == 0 && !write_all(fd.get(), piece)) write_error = errno;
    return write_error == 0;
  });
  if (!problem && write_error != 0) problem = Problem{why_not_written(write_error)};
  if (!problem && (::fsync(fd.get()) != 0 || fd.close() != 0)) problem = Problem{why_not_written(errno)};
  const std::string path = folder + next_version_name(version_names(folder), std::time(nullptr));
  if (!problem && ::rename(temporary.c_str(), utf8(path).c_str()) != 0) problem = Problem{why_not_written(errno)};
  if (problem) {
    ::unlink(temporary.c_str());
    return {"", problem};
  }
  sync_directory(utf8(folder.substr(0, folder.size() - 1)));
  return {path, std::nullopt};
}

// The kill file's text, which K and M leave in a member, is no text to keep.
bool is_the_blank(std::string_view data_directory, const TextSum& sum) {
  return file_sum(utf8(own_file_path(data_directory, kKillFileName))) == sum;
}

// Nothing to keep of a member that is the kill file's blank or the newest
// version already.
bool kept_already(std::string_view data_directory, const ArchiveMember& member) {
  const TextSum sum{member.crc, member.size};
  return member.sum_known &&
         (is_the_blank(data_directory, sum) || same_as_newest(versions_folder(data_directory, member.number), sum));
}

// What `copy` hands on, written as a version of `member`: libzip checks the
// CRC as it reads a member to its end, and the straight reader checks it
// too, so what was written is the member whose sum the directory gives.
Written keep_member_read_by(
    std::string_view data_directory, const ArchiveMember& member, std::optional<KeptVersion>& kept,
    const std::function<std::optional<Problem>(const std::function<bool(std::string_view)>&)>& copy) {
  if (kept_already(data_directory, member)) return {};
  Written written = write_version(data_directory, member.number, copy);
  if (!written.problem && !written.path.empty()) {
    const TextSum sum{member.crc, member.size};
    kept =
        KeptVersion{member.number, written.path, member.sum_known ? sum : file_sum(utf8(written.path)).value_or(sum)};
  }
  return written;
}

// Member `member` of the zip archive at `path` read straight from the file.
Written keep_zip_member_straight(std::string_view data_directory, const std::string& path, const ArchiveMember& member,
                                 std::optional<KeptVersion>& kept) {
  return keep_member_read_by(data_directory, member, kept, [&](const std::function<bool(std::string_view)>& put) {
    if (copy_member_straight(path, member, put)) return std::optional<Problem>();
    return std::optional<Problem>(Problem{"not read straight"});
  });
}

// Member `member` of a zip archive read in place by libzip.
Written keep_zip_member(std::string_view data_directory, TextArchive& archive, const ArchiveMember& member,
                        std::optional<KeptVersion>& kept) {
  return keep_member_read_by(data_directory, member, kept, [&](const std::function<bool(std::string_view)>& put) {
    if (archive.copy_member(member.index, [&put](std::string_view piece) { put(piece); })) {
      return std::optional<Problem>(Problem{"damaged member"});
    }
    return std::optional<Problem>();
  });
}

void remove_folder(const std::string& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  if (error) throw_for_file(error.value(), "remove", folder);
}

// The file `made`, where it is a text other than the blank and the newest
// version, written as a new version of n.
Written keep_file(Program& program, int n, const std::string& made, std::optional<KeptVersion>& kept) {
  const std::optional<TextSum> sum = file_sum(made);
  if (!sum) return {"", Problem{"cannot read it"}};
  if (is_the_blank(program.current_data_directory, *sum) ||
      same_as_newest(versions_folder(program.current_data_directory, n), *sum)) {
    return {};
  }
  Written written =
      write_version(program.current_data_directory, n, [&](const std::function<bool(std::string_view)>& put) {
        FileDescriptor source(::open(made.c_str(), O_RDONLY | O_CLOEXEC));
        if (!source.valid()) return std::optional<Problem>(Problem{"cannot read it"});
        char buffer[65536];
        for (;;) {
          const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) return std::optional<Problem>(Problem{"cannot read it"});
          if (got == 0 || !put(std::string_view(buffer, static_cast<size_t>(got)))) return std::optional<Problem>();
        }
      });
  if (!written.problem) kept = KeptVersion{n, written.path, *sum};
  return written;
}

bool is_plain_file(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// What the configured extract makes of member n in a private folder of the
// working directory, the archive named as seen from there.
Written keep_by_extract(Program& program, int n, std::optional<KeptVersion>& kept) {
  const std::string& archive = program.data_archive_path;
  const std::string seen = archive.starts_with('/') ? archive : "../" + archive;
  const std::string text = extract_form_of(program.extract_command(), seen, n);
  if (text.size() > kLongestCommandText) {
    if (!program.told_extract_too_long_for_versions) {
      program.told_extract_too_long_for_versions = true;
      show_message(program, "   The line that keeps versions would be longer than 124 characters.");
    }
    return {"", Problem{"line too long"}};
  }
  std::string folder = "./" + std::string(kPrivateFolderStem) + "XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return {"", Problem{why_not_written(errno)}};
  run_shell_in(program, utf8_to_cp437(folder), text);
  const std::string made = folder + "/" + std::to_string(n);
  Written written;
  if (is_plain_file(made)) {
    written = keep_file(program, n, made, kept);
  } else if (program.index.read_record(n).active()) {
    // An active entry has a text in the archive: an extract that gives
    // none has failed, and nothing says what the store would replace.
    written.problem = Problem{"extract failed"};
  }
  remove_folder(folder);
  return written;
}

bool replace_anyway(Program& program, int n, const Problem& problem) {
  return is_yes(ask_on_message_line(
      program, "No version of " + std::to_string(n) + " can be kept (" + problem.text + "). Replace it anyway? Y/N"));
}

// The member of n the extract gives: the last of that name, where it is a text.
std::optional<ArchiveMember> last_member_named(const std::vector<ArchiveMember>& members, int n) {
  std::optional<ArchiveMember> last;
  for (const ArchiveMember& member : members) {
    if (member.number == n) last = member;
  }
  if (last && last->link) return std::nullopt;
  return last;
}

}  // namespace

bool keep_version(Program& program, int n, std::optional<KeptVersion>& kept) {
  kept.reset();
  if (!program.keep_versions) return true;
  const std::optional<std::string> archive_file = data_archive_file(program.current_data_directory);
  if (!archive_file) return true;  // no archive yet: no member to keep
  // The directory alone tells where there is nothing to keep, and most
  // members are read straight from the file; libzip reads what that cannot.
  const std::optional<std::vector<ArchiveMember>> listed = zip_directory_members(*archive_file);
  if (listed) {
    const std::optional<ArchiveMember> member = last_member_named(*listed, n);
    if (!member) return true;
    if (!keep_zip_member_straight(program.current_data_directory, *archive_file, *member, kept).problem) return true;
  }
  Written written;
  TextArchive archive;
  if (!archive.open(*archive_file)) {
    const std::optional<ArchiveMember> member = last_member_named(listed ? *listed : archive.members(), n);
    if (!member) return true;
    written = keep_zip_member(program.current_data_directory, archive, *member, kept);
  } else {
    written = keep_by_extract(program, n, kept);
  }
  return !written.problem || replace_anyway(program, n, *written.problem);
}

void keep_every_member_named(Program& program, int n) {
  const std::optional<std::string> archive_file = data_archive_file(program.current_data_directory);
  TextArchive archive;
  if (!archive_file || archive.open(*archive_file)) return;
  for (const ArchiveMember& member : archive.members()) {
    if (member.number != n || member.link) continue;
    std::optional<KeptVersion> kept;
    keep_zip_member(program.current_data_directory, archive, member, kept);
  }
}

void take_back_where_unchanged(Program& program, const std::optional<KeptVersion>& kept) {
  if (!kept) return;
  const std::optional<ArchiveMembers> members = ArchiveMembers::of(program.current_data_directory);
  if (!members) return;  // another archiver's: it stays
  const std::optional<MemberFacts> member = members->member(kept->n);
  if (!member || member->sum != kept->sum) return;
  const std::string path = utf8(kept->path);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw_for_file(errno, "remove", path);
  sync_directory(folder_of(path));
}

}  // namespace karvent
