// SPDX-License-Identifier: MIT
#include "app/catalogue_queries.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/version_queries.h"
#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/file_descriptor.h"
#include "base/own_files.h"
#include "base/whole_files.h"
#include "catalogue/config_file.h"
#include "catalogue/working_directory_lock.h"
#include "entries/journal.h"
#include "index/index_file.h"
#include "search/case_folding.h"
#include "search/store_signs.h"
#include "search/text_archive.h"
#include "search/text_finding.h"

namespace karvent {
namespace {

// Eleven lines of the longest kind with their line ends: a longer file is
// not read further (the parser then names the over-long line).
constexpr size_t kLongestConfigFile = kConfigLineCount * (kLongestConfigLine + 2) + 1;

// Up to `limit` bytes of the file; a missing one is error 53, as the
// catalogue has it.
std::string read_at_most(const std::string& path, size_t limit) {
  // Only ENOENT gets the file-not-found number; the other failures to open go through
  // throw_for_file with their own errno.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid() && errno == ENOENT) {
    throw FatalError(error_number::kFileNotFound, file_failure_advice(ENOENT, "read", path), FatalError::Text::kUtf8);
  }
  if (!fd.valid()) throw_for_file(errno, "read", path);
  // Room for `limit` bytes is made at once and cut back to what arrived after the loop.
  std::string bytes(limit, '\0');
  size_t length = 0;
  // read() may hand over fewer bytes than asked for, so the loop goes on until `limit` or the end
  // of the file: with a limit of 100, a first read of 60 is followed by one for 40. A call
  // interrupted by a signal before it read anything is repeated.
  while (length < limit) {
    const ssize_t got = ::read(fd.get(), bytes.data() + length, limit - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw_for_file(errno, "read", path);
    if (got == 0) break;
    length += static_cast<size_t>(got);
  }
  // Without this the zero fill of the buffer would pass for bytes of the file.
  bytes.resize(length);
  return bytes;
}

// The index of the data directory asked for, read once; a record past the
// end of the file is an unwritten one, as the catalogue reads it.
struct Catalogue {
  // May be empty, which messages show as "./".
  std::string prefix;      // the data directory, code page 437
  std::string index_path;  // UTF-8
  // Entry n is records[n - 1]; the methods below index without a check, so n must lie between 1
  // and the number of records.
  std::vector<IndexRecord> records;

  bool active(int n) const { return records[static_cast<size_t>(n - 1)].active(); }
  // UTF-8, without the padding; no byte of it can move the terminal.
  std::string description(int n) const {
    std::string text = records[static_cast<size_t>(n - 1)].description();
    // The length 2 is needed because the literal would otherwise end at its NUL and only spaces be
    // stripped. With "NOTES" and padding the last kept byte is at 4 and the erase starts at 5; in
    // a description of padding alone the search gives npos, npos + 1 is 0, and the text becomes
    // empty.
    text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
    return cp437_to_screen(text, true);
  }
};

// Goes from the configuration in the working directory to the index: config_line_of turns the
// directory number into a line number counted from 1, hence the - 1, and that line is the prefix
// of the data directory's files. A file that cannot be read ends the query through an exception.
Catalogue read_catalogue(int data_directory) {
  const std::string config_path = cp437_to_utf8(own_file_path("", kConfigFileName));
  const ConfigLines lines = parse_config_lines(read_at_most(config_path, kLongestConfigFile));
  Catalogue catalogue;
  catalogue.prefix = lines[config_line_of(data_directory) - 1];
  catalogue.index_path = cp437_to_utf8(own_file_path(catalogue.prefix, kIndexFileName));
  catalogue.records = parse_index(read_at_most(catalogue.index_path, kIndexFileSize));
  return catalogue;
}

std::vector<bool> active_entries(const Catalogue& catalogue) {
  // One slot more than there are entries, so that an entry number is its own index; slot 0 stays
  // false.
  std::vector<bool> active(kCapacity + 1);
  for (int n = 1; n <= kCapacity; ++n) active[n] = catalogue.active(n);
  return active;
}

void write_out(const std::string& text) { write_all_or_throw(STDOUT_FILENO, text, "standard output"); }

// `path` and `cause` must already be UTF-8, as the advice is marked so.
[[noreturn]] void throw_cannot_read(const std::string& path, const std::string& cause) {
  throw FatalError(error_number::kAccessDenied, {"Cannot read " + path + ": " + cause + "."}, FatalError::Text::kUtf8);
}

// The archive open, or nothing where the data directory has none yet.
std::optional<std::string> open_archive(const Catalogue& catalogue, TextArchive& archive) {
  // The path is handed back for messages only; the open archive stays with the caller.
  std::optional<std::string> path = data_archive_file(catalogue.prefix);
  if (!path) return std::nullopt;
  // open() returns a problem on failure and nothing on success, so the branch is taken when it
  // failed.
  if (const std::optional<Problem> cause = archive.open(*path)) throw_cannot_read(*path, cause->text);
  return path;
}

// A store under way in the data directory, as its catalogue's journal says
// while that catalogue holds the working directory.
bool journal_says_a_store_is_under_way(const std::string& prefix) {
  // Asked first, so that a journal lying in a directory no catalogue holds does not count as a
  // store under way.
  if (!working_directory_holder()) return false;
  std::string bytes;
  try {
    bytes = read_at_most(std::string(kJournalFileName), 1 << 20);
  } catch (const FatalError&) {
    return false;  // no journal: no command under way
  }
  const std::optional<JournalContents> journal = parse_journal(bytes);
  // A journal that does not parse, or that belongs to another data directory, does not hold up the
  // query.
  if (!journal || !same_data_directory(journal->plan.data_directory, prefix)) return false;
  // The position of a step in the plan is its key in `begun` and `ended`. With begun {0, 1} and
  // ended {0}, step 1 is under way, and the answer is true if it is a store; once 1 is in `ended`
  // too, it is false.
  for (size_t k = 0; k < journal->plan.steps.size(); ++k) {
    const int step = static_cast<int>(k);
    if (journal->plan.steps[k].kind == StepKind::kStore && journal->progress.begun.count(step) > 0 &&
        journal->progress.ended.count(step) == 0) {
      return true;
    }
  }
  return false;
}

// Runs `read` once no store is under way in the catalogue's data
// directory; 75 where one still is after a while.
int when_no_store_is_under_way(const std::string& prefix, std::ostream& err, const std::function<int()>& read) {
  // Set by the second lambda and meaningful only when `answered` is true. The helper learns from
  // that lambda just whether the read ended with 0; the status itself, such as 1 for nothing
  // found, travels in this variable.
  int status = 0;
  const bool answered = read_when_no_store_is_under_way(
      prefix, [&prefix] { return journal_says_a_store_is_under_way(prefix); },
      [&] {
        status = read();
        return status == 0;
      });
  if (answered) return status;
  err << "karvent: a store is under way in " << cp437_to_utf8(prefix.empty() ? std::string("./") : prefix)
      << "; try again in a moment\n";
  return error_number::kAccessDenied;
}

// Needs only the index, not the archive, so it does not wait for a store to end. The lines are
// gathered first and written in one go.
int list_entries(const CommandLine& command_line) {
  const Catalogue catalogue = read_catalogue(command_line.data_directory);
  std::string out;
  for (int n = 1; n <= kCapacity; ++n) {
    if (catalogue.active(n)) out += std::to_string(n) + "\t" + catalogue.description(n) + "\n";
  }
  write_out(out);
  return 0;
}

int find_once(const Catalogue& catalogue, const CommandLine& command_line, std::ostream& err) {
  TextArchive archive;
  const std::optional<std::string> path = open_archive(catalogue, archive);
  // No archive counts as nothing found, the same status as a search without hits.
  if (!path) return 1;
  const TextFinding finding = find_word(archive, active_entries(catalogue), as_utf8(command_line.find_text));
  // A text that could not be searched is reported but does not change the exit status, which
  // depends on the hits alone.
  for (const SkippedText& skipped : finding.skipped) {
    err << "karvent: " << *path << ": text " << skipped.number << " not searched: " << skipped.cause << "\n";
  }
  std::string out;
  for (const TextHit& hit : finding.hits) {
    out += std::to_string(hit.number) + "\t" + catalogue.description(hit.number) + "\t" +
           std::to_string(hit.first_line.line_number) + "\t" + hit.first_line.line + "\n";
  }
  write_out(out);
  return finding.hits.empty() ? 1 : 0;
}

int find_in_texts(const CommandLine& command_line, std::ostream& err) {
  const Catalogue catalogue = read_catalogue(command_line.data_directory);
  return when_no_store_is_under_way(catalogue.prefix, err, [&] { return find_once(catalogue, command_line, err); });
}

int show_text(const CommandLine& command_line, std::ostream& err) {
  const int n = command_line.shown_number;
  const Catalogue catalogue = read_catalogue(command_line.data_directory);
  // An entry not in use ends here, whatever the archive holds under its number.
  if (!catalogue.active(n)) {
    err << "karvent: entry " << n << " is not in use (" << catalogue.index_path << ")\n";
    return 1;
  }
  // Declared outside the lambda so that the message below can name the archive; it stays empty
  // where there is none, and the name is then put together from the prefix.
  std::optional<std::string> path;
  const int status = when_no_store_is_under_way(catalogue.prefix, err, [&] {
    TextArchive archive;
    path = open_archive(catalogue, archive);
    // copy_text is reached only when an archive was opened. The text goes out piece by piece, so
    // it is not gathered in memory here first.
    return path && archive.copy_text(n, [](std::string_view piece) { write_out(std::string(piece)); }) ? 0 : 1;
  });
  // Status 1 comes from the lambda alone; a store still under way has already been reported by
  // when_no_store_is_under_way.
  if (status == 1) {
    err << "karvent: no text " << n << " in "
        << (path ? *path : cp437_to_utf8(catalogue.prefix + std::string(kArchiveFileName))) << "\n";
  }
  return status;
}

int run(const CommandLine& command_line, std::ostream& err) {
  switch (command_line.action) {
    case Action::kFind:
      return find_in_texts(command_line, err);
    case Action::kShow:
      if (command_line.kept_version) {
        // The version queries use the prefix only, yet read_catalogue also reads the index, so a
        // missing index stops them as well.
        return show_kept_version(read_catalogue(command_line.data_directory).prefix, command_line.shown_number,
                                 *command_line.kept_version, err);
      }
      return show_text(command_line, err);
    case Action::kVersions:
      return print_versions(read_catalogue(command_line.data_directory).prefix, command_line.shown_number, err);
    case Action::kPruneVersions:
      return prune_versions(read_catalogue(command_line.data_directory).prefix, command_line.prune_days, err);
    // kList, the one query without a case of its own, arrives here.
    default:
      return list_entries(command_line);
  }
}

}  // namespace

// Turns a FatalError from any depth of the query into lines on `err` and its number as the exit
// status. The plain what() is printed only when the error carries no advice.
int run_query(const CommandLine& command_line, std::ostream& err) {
  try {
    return run(command_line, err);
  } catch (const FatalError& failure) {
    for (const std::string& line : failure.utf8_advice()) err << "karvent: " << line << "\n";
    if (failure.utf8_advice().empty()) err << "karvent: " << failure.what() << "\n";
    return failure.number();
  } catch (const std::bad_alloc&) {
    err << "karvent: out of memory\n";
    return error_number::kOutOfMemory;
  }
}

}  // namespace karvent
