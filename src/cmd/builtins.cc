// SPDX-License-Identifier: MIT
#include "cmd/builtins.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/dos_names.h"
#include "base/files.h"
#include "cmd/file_copy.h"

namespace karvent::cmd {

namespace {

constexpr std::string_view kSyntaxError = "The syntax of the command is incorrect.";
constexpr std::string_view kFileNotFound = "File not found";
constexpr std::string_view kNoSuchFile = "The system cannot find the file specified.";
constexpr std::string_view kNoSuchPath = "The system cannot find the path specified.";
constexpr std::string_view kAccessDenied = "Access is denied.";
constexpr std::string_view kDiskFull = "There is not enough space on the disk.";
constexpr std::string_view kOntoItself = "The file cannot be copied onto itself.";

// Returns the failure status as well as writing the message, so that a built-in can report and
// leave in one statement.
int fail(Session& session, std::string_view message) {
  session.err << message << '\n';
  return 1;
}

// The caller chooses the words for a missing name because the same errno means different things:
// for COPY, ENOENT on the source is a missing file, on the target a missing path.
std::string message_for(int error, std::string_view when_missing) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return std::string(when_missing);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return std::string(kAccessDenied);
    case ENOSPC:
    case EDQUOT:
      return std::string(kDiskFull);
    default:
      return std::strerror(error);
  }
}

// ---- ECHO ----------------------------------------------------------------

int echo_command(Session& session, const SplitLine& line) {
  // One blank separates the command from its text; the rest is the text.
  const std::size_t text_start = line.words[0].end + 1;
  // The text keeps its further blanks: "echo  hi" has its command end at 4, so the text starts at
  // 5 and is " hi". For a bare "echo" the start lies beyond the end, where substr would throw,
  // hence the comparison.
  const std::string_view text = text_start < line.text.size() ? line.text.substr(text_start) : "";
  if (trim_blanks(text).empty()) {
    session.out << "ECHO is on.\n";
  } else {
    session.out << text << '\n';
  }
  return 0;
}

// ---- IF [NOT] EXIST path command -----------------------------------------

int if_command(Session& session, const SplitLine& line) {
  const std::vector<Word>& words = line.words;
  const bool negated = words.size() > 1 && equals_ignoring_case(words[1].text, "NOT");
  // NOT moves everything after it by one word, so the later indexes all count from here.
  const std::size_t exist_at = negated ? 2 : 1;
  // Any other IF is the shell's own "if".
  if (words.size() <= exist_at || !equals_ignoring_case(words[exist_at].text, "EXIST")) {
    return session.hand_to_shell(line.text);
  }
  // EXIST must be followed by a path and at least one word of command: "if exist a.txt dir" has
  // exactly the four words needed with exist_at at 1.
  if (words.size() < exist_at + 3) return fail(session, kSyntaxError);
  const bool exists = find_path(words[exist_at + 1].text).has_value();
  // Equal means the condition does not hold: the path is there under NOT, or missing without it. A
  // command that is skipped counts as success.
  if (exists == negated) return 0;
  // The command is cut from the original text, not joined again from the words, and goes back
  // through run_command, so it may be a built-in, another IF included.
  return session.run_command(rest_from(line.text, words[exist_at + 1].end));
}

// ---- COPY source [target] ------------------------------------------------

int copy_command(Session& session, const SplitLine& line) {
  const std::vector<Word>& words = line.words;
  if (words.size() < 2 || words.size() > 3) return fail(session, kSyntaxError);
  const std::optional<std::string> source = find_path(words[1].text);
  // Starts out as a missing source, so that a name find_path does not know takes the same way
  // through the switch as a failure inside copy_file.
  CopyResult result{CopyFailure::kSource, ENOENT};
  if (source) {
    // Without a target the copy goes to the working directory.
    result = copy_file(*source, copy_destination(*source, words.size() == 3 ? words[2].text : "."));
  }
  switch (result.failure) {
    case CopyFailure::kNone:
      session.out << "        1 file(s) copied.\n";
      return 0;
    case CopyFailure::kSource:
      session.err << message_for(result.error, kNoSuchFile) << '\n';
      break;
    case CopyFailure::kTarget:
      session.err << message_for(result.error, kNoSuchPath) << '\n';
      break;
    case CopyFailure::kSameFile:
      session.err << kOntoItself << '\n';
      break;
  }
  // The count goes to the output even after a failure, while the reason has gone to the error
  // stream.
  session.out << "        0 file(s) copied.\n";
  return 1;
}

// ---- DEL / ERASE pattern... ----------------------------------------------

// The files (never directories) that `typed` names: a wildcard pattern in
// its last component, or one name. Nothing when the directory is missing.
std::optional<std::vector<std::string>> files_named_by(const std::string& typed) {
  std::vector<std::string> files;
  const PathParts parts = split_last_component(dos_path(typed));
  if (!has_wildcards(parts.name)) {
    // A plain name that is not found gives an empty list, not nullopt, even when its directory is
    // missing. DEL therefore answers "File not found" for it, but reports a missing path when a
    // wildcard pattern has no directory to look in.
    const std::optional<std::string> found = find_path(typed);
    if (found && !is_directory(*found)) files.push_back(*found);
    return files;
  }
  std::string dir;
  if (!parts.dir.empty()) {
    std::optional<std::string> found_dir = find_path(parts.dir);
    if (!found_dir) return std::nullopt;
    dir = *found_dir;
  }
  for (const std::string& name : names_matching(dir, parts.name)) {
    std::string path = join_path(dir, name);
    if (!is_directory(path)) files.push_back(std::move(path));
  }
  return files;
}

// A built-in that takes one or more names and acts on each in turn; it
// fails when any of them failed.
int for_each_name(Session& session, const SplitLine& line, int (*act)(Session&, const std::string&)) {
  if (line.words.size() < 2) return fail(session, kSyntaxError);
  int status = 0;
  for (std::size_t i = 1; i < line.words.size(); ++i) {
    // A failure does not stop the loop: "del a b c" with b missing still deletes a and c, and
    // returns 1.
    if (act(session, line.words[i].text) != 0) status = 1;
  }
  return status;
}

int delete_files(Session& session, const std::string& typed) {
  const std::optional<std::vector<std::string>> files = files_named_by(typed);
  if (!files) return fail(session, kNoSuchPath);
  if (files->empty()) return fail(session, kFileNotFound);
  int status = 0;
  // The list is complete before the first unlink, so deleting cannot disturb the reading of the
  // directory. A file that cannot be deleted is reported and the rest are still tried.
  for (const std::string& file : *files) {
    if (::unlink(file.c_str()) != 0) status = fail(session, message_for(errno, kFileNotFound));
  }
  return status;
}

int delete_command(Session& session, const SplitLine& line) { return for_each_name(session, line, delete_files); }

// ---- TYPE file... --------------------------------------------------------

int type_file(Session& session, const std::string& typed) {
  const std::optional<std::string> found = find_path(typed);
  if (!found) return fail(session, kNoSuchFile);
  const int fd = ::open(found->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(session, message_for(errno, kNoSuchFile));
  char buffer[65536];
  ssize_t got = 0;
  // Leaves the loop with 0 at the end of the file or a negative value on an error; an interrupted
  // read is simply repeated. What was read before an error has already been written out.
  while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    session.out << std::string_view(buffer, static_cast<std::size_t>(got));
  }
  // Saved before close, which may overwrite errno.
  const int read_error = got < 0 ? errno : 0;
  ::close(fd);
  if (read_error != 0) return fail(session, message_for(read_error, kNoSuchFile));
  return 0;
}

int type_command(Session& session, const SplitLine& line) { return for_each_name(session, line, type_file); }

// ---- DIR [path] ----------------------------------------------------------

struct Listing {
  std::string dir;  // "" is the working directory
  std::vector<std::string> names;
};

// What `typed` lists: a directory's entries, the matches of a wildcard
// pattern, or one file.
std::optional<Listing> listing_for(const std::string& typed) {
  const PathParts parts = split_last_component(dos_path(typed));
  if (has_wildcards(parts.name)) {
    Listing listing;
    if (!parts.dir.empty()) {
      std::optional<std::string> dir = find_path(parts.dir);
      if (!dir) return std::nullopt;
      listing.dir = *dir;
    }
    listing.names = names_matching(listing.dir, parts.name);
    // A pattern without matches is a failure, whereas an empty directory named outright gives a
    // listing with no names and totals of zero.
    if (listing.names.empty()) return std::nullopt;
    return listing;
  }
  const std::optional<std::string> found = find_path(typed);
  if (!found) return std::nullopt;
  if (is_directory(*found)) return Listing{*found, names_matching(*found, "*")};
  // For a single file the directory part is kept apart, so that the heading names the directory
  // and the line only the file.
  const PathParts found_parts = split_last_component(*found);
  return Listing{found_parts.dir, {found_parts.name}};
}

// Blanks before `text` up to `width` columns, so that sizes and counts line
// up at their right as a DOS listing has them.
std::string right_aligned(std::string_view text, std::size_t width) {
  // The comparison keeps the unsigned subtraction from wrapping: "<DIR>" in 14 columns gets 9
  // blanks, and a text wider than its column is written whole, without any.
  std::string aligned(width > text.size() ? width - text.size() : 0, ' ');
  return aligned.append(text);
}

std::string absolute_directory(const std::string& dir) {
  // With a null buffer realpath allocates the result, which is why it is freed below. Where it
  // fails, the heading shows the directory as it was found.
  char* resolved = ::realpath(dir.empty() ? "." : dir.c_str(), nullptr);
  if (!resolved) return dir;
  std::string absolute = resolved;
  std::free(resolved);
  return absolute;
}

int dir_command(Session& session, const SplitLine& line) {
  if (line.words.size() > 2) return fail(session, kSyntaxError);
  const std::optional<Listing> listing = listing_for(line.words.size() == 2 ? line.words[1].text : ".");
  if (!listing) return fail(session, kFileNotFound);

  Output& out = session.out;
  out << " Directory of " << absolute_directory(listing->dir) << "\n\n";
  std::size_t file_count = 0;
  std::size_t dir_count = 0;
  std::uintmax_t byte_count = 0;
  for (const std::string& name : listing->names) {
    const std::string path = join_path(listing->dir, name);
    struct stat info {};
    // stat follows a symbolic link, so a link to a directory is listed as one. A link whose target
    // is gone fails there, and lstat then describes the link itself. If both fail, the zeroed
    // `info` makes the entry a file of 0 bytes.
    if (::stat(path.c_str(), &info) != 0) ::lstat(path.c_str(), &info);
    if (S_ISDIR(info.st_mode)) {
      ++dir_count;
      out << right_aligned("<DIR>", 14);
    } else {
      ++file_count;
      byte_count += static_cast<std::uintmax_t>(info.st_size);
      out << right_aligned(std::to_string(info.st_size), 14);
    }
    out << "  " << name << '\n';
  }
  out << right_aligned(std::to_string(file_count), 9) << " file(s) " << right_aligned(std::to_string(byte_count), 14)
      << " bytes\n";
  out << right_aligned(std::to_string(dir_count), 9) << " dir(s)\n";
  return 0;
}

// ---- CD [dir] ------------------------------------------------------------

int cd_command(Session& session, const SplitLine& line) {
  if (line.words.size() > 2) return fail(session, kSyntaxError);
  if (line.words.size() == 1) {
    const std::optional<std::string> cwd = working_directory();
    if (!cwd) return fail(session, message_for(errno, kNoSuchPath));
    session.out << *cwd << '\n';
    return 0;
  }
  const std::optional<std::string> dir = find_path(line.words[1].text);
  if (!dir) return fail(session, kNoSuchPath);
  // Changes the directory of this very process, so later built-ins resolve relative names there
  // and programs started afterwards inherit it.
  if (::chdir(dir->c_str()) != 0) return fail(session, message_for(errno, kNoSuchPath));
  return 0;
}

// ---- EXIT ----------------------------------------------------------------

// EXIT [status], the status as cmd takes it, so that "exit 3" in a script
// does not report success.
int exit_command(Session& session, const SplitLine& line) {
  // Set before the argument is checked: a malformed status still asks to leave, with status 1.
  session.exit_requested = true;
  if (line.words.size() == 1) return 0;
  const std::string& typed = line.words[1].text;
  int status = 0;
  const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), status);
  // The whole word must be a number from 0 to 255, the range an exit status can carry. "exit 3"
  // returns 3; "exit 3x", "exit -1", "exit 256" and a second argument are syntax errors.
  if (line.words.size() > 2 || error != std::errc() || end != typed.data() + typed.size() || status < 0 ||
      status > 255) {
    return fail(session, kSyntaxError);
  }
  return status;
}

struct NamedBuiltin {
  std::string_view name;
  Builtin run;
};

// Names are compared without regard to case and must match whole, so the order of the entries does
// not matter. DEL and ERASE share one function.
constexpr std::array kBuiltins{
    NamedBuiltin{"CD", cd_command},     NamedBuiltin{"COPY", copy_command}, NamedBuiltin{"DEL", delete_command},
    NamedBuiltin{"DIR", dir_command},   NamedBuiltin{"ECHO", echo_command}, NamedBuiltin{"ERASE", delete_command},
    NamedBuiltin{"EXIT", exit_command}, NamedBuiltin{"IF", if_command},     NamedBuiltin{"TYPE", type_command},
};

}  // namespace

Builtin find_builtin(std::string_view name) {
  for (const NamedBuiltin& builtin : kBuiltins) {
    if (equals_ignoring_case(builtin.name, name)) return builtin.run;
  }
  return nullptr;
}

}  // namespace karvent::cmd
