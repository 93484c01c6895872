// SPDX-License-Identifier: MIT
// What keeping versions costs a user. E, C, M and K sequences run through
// the real shell runner, karvent-cmd, zip and unzip, with versions kept
// ("after") and not ("before": Program::keep_versions off), on archives of
// 10, 100 and 999 members of 4 KiB and of 100 KiB. Each "after" is set
// against its floor: the "before" sequence plus one synced write of a
// member's size, written as a version is written. Then the space that 10
// edits of each of 999 texts of 4 KiB take in VERSIONS/.
//
// The catalogues are made in FOLDER (default: the build directory), not in
// /tmp: /tmp is often a tmpfs, where an fsync costs nothing, and the figures
// would hide the one cost a version adds on the disk the data lies on.
//
//   karvent_versions_bench BUILD_DIR [REPEATS [LARGEST_REPEATS [FOLDER]]]
//
// REPEATS (default 11) runs of each sequence before and after,
// LARGEST_REPEATS (default 5) on the archive of 999 members of 100 KiB, whose
// every store zip spends some 50 ms rewriting.
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/durable_files.h"
#include "catalogue/program.h"
#include "catalogue/shell_runner.h"
#include "entries/entry_commands.h"
#include "entries/initialise_index.h"
#include "entries/kept_versions.h"
#include "support/archive_catalogue.h"
#include "support/bench_support.h"

namespace karvent::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kGoal = 1.05;
constexpr int kArchiveSizes[] = {10, 100, 999};
constexpr size_t kKiB = 1024;
constexpr size_t kMemberSizes[] = {4 * kKiB, 100 * kKiB};
constexpr size_t kLargestMemberSize = 100 * kKiB;
constexpr int kLargestArchive = 999;

// Swaps every a and b: each edit changes the text (an edit that changes
// nothing takes its version back, and would measure nothing) and keeps its
// size, so that the archive stays the same from run to run.
constexpr std::string_view kEditor = "sed -i y/ab/ba/";

enum class Sequence { kEdit, kCopy, kMove, kKill };
constexpr Sequence kSequences[] = {Sequence::kEdit, Sequence::kCopy, Sequence::kMove, Sequence::kKill};
constexpr std::string_view kLetters[] = {"E", "C", "M", "K"};

size_t place_of(Sequence sequence) { return static_cast<size_t>(sequence); }

// The entries each sequence works on, apart so that none finds what another
// one left. Entries 1 to members - 2 are active; the two last inactive.
struct Entries {
  explicit Entries(int members) : moved_between{3, members - 1}, edited(members / 2), copy_target(members) {}

  int copy_sources[2] = {1, 2};  // in turn: the target's member holds the other's text
  int moved_between[2];          // back and forth: the target is what the last move blanked
  int killed = 4;
  int edited;
  int copy_target;
};

// A text of member n that no earlier turn has stored.
std::string fresh_text(int n, int turn, size_t size) { return sample_text(n + 1000 * (turn + 1), size); }

// A catalogue whose every sequence, run after, keeps exactly one version of
// the member's size, as a user's command does that replaces a text: every
// run checks that it did (and that a run before kept none).
class VersionsCatalogue {
 public:
  VersionsCatalogue(int members, size_t member_size, const fs::path& parent)
      : member_size_(member_size),
        entries_(members),
        catalogue_(shell_, {members, member_size, members - 2, std::string(kEditor), parent}) {
    Program& program = catalogue_.program();
    write_kill_file_into(program.current_data_directory);
    // An inactive entry's member holds what K or M blanked it with.
    const int blanked = entries_.moved_between[1];
    catalogue_.put_members(blanked, blanked, [](int) { return std::string(kKillFileText); });
    fs::create_directory(floor_folder());
  }

  // One run of the sequence, in ms; what it needs to find is set up before,
  // outside the time.
  double run(Sequence sequence, bool keep_versions) {
    catalogue_.program().keep_versions = keep_versions;
    const int versions_before = versions_kept();
    const int turn = runs_[place_of(sequence)]++;
    const double milliseconds = run_once(sequence, turn);
    const int made = versions_kept() - versions_before;
    if (made != (keep_versions ? 1 : 0)) {
      throw std::runtime_error(std::string(kLetters[place_of(sequence)]) + " kept " + std::to_string(made) +
                               " versions, not " + (keep_versions ? "1" : "0") + ": the measurement is unsound");
    }
    return milliseconds;
  }

  // One write of a member's size as a version is written: a new file in a
  // folder of the data directory, synced, renamed into place, the folder
  // synced. In ms.
  double synced_write() {
    ++floor_writes_;
    const std::string bytes = sample_text(floor_writes_, member_size_);
    const std::string path = (floor_folder() / std::to_string(floor_writes_)).string();
    const double start = milliseconds_now();
    replace_file_durably(path, bytes);
    return milliseconds_now() - start;
  }

  uintmax_t archive_bytes() const { return catalogue_.archive_bytes(); }

 private:
  fs::path floor_folder() const { return catalogue_.data_directory() / "FLOOR"; }

  int versions_kept() const {
    const fs::path top = catalogue_.data_directory() / "VERSIONS";
    int count = 0;
    if (!fs::exists(top)) return count;
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(top)) count += item.is_regular_file();
    return count;
  }

  // `turn` counts the runs of this sequence, before and after alike.
  double run_once(Sequence sequence, int turn) {
    switch (sequence) {
      case Sequence::kEdit:
        return catalogue_.run(edit_entry, {std::to_string(entries_.edited)});
      case Sequence::kCopy:
        return copy_once(turn);
      case Sequence::kMove:
        return move_once(turn);
      case Sequence::kKill:
        return kill_once(turn);
    }
    return 0;
  }

  double copy_once(int turn) {
    // The target must be inactive again for every copy.
    catalogue_.program().index.write_record(entries_.copy_target, IndexRecord::not_used());
    const int source = entries_.copy_sources[turn % 2];
    return catalogue_.run(copy_entry, {std::to_string(source), std::to_string(entries_.copy_target)});
  }

  double move_once(int turn) {
    const int source = entries_.moved_between[turn % 2];
    const int target = entries_.moved_between[1 - turn % 2];
    put_fresh_text(source, turn);
    return catalogue_.run(move_entry, {std::to_string(source), std::to_string(target)});
  }

  double kill_once(int turn) {
    const int n = entries_.killed;
    catalogue_.program().index.write_record(n, IndexRecord::of('Y', full_description(n)));
    put_fresh_text(n, turn);
    return catalogue_.run(kill_entry, {std::to_string(n), "Y"});
  }

  void put_fresh_text(int n, int turn) {
    catalogue_.put_members(n, n, [&](int) { return fresh_text(n, turn, member_size_); });
  }

  size_t member_size_;
  Entries entries_;
  PosixShellRunner shell_{find_interpreter()};
  ArchiveCatalogue catalogue_;
  std::array<int, std::size(kSequences)> runs_{};
  int floor_writes_ = 0;
};

struct Timings {
  std::vector<double> before, after, synced_write;

  double floor() const { return median(before) + median(synced_write); }
};
using SequenceTimings = std::array<Timings, std::size(kSequences)>;

// Before and after interleaved, in turn first, so that a drift of the load
// falls on both. The synced write always follows a run before, so that it
// finds the disk as a version written at the start of a run after does:
// just after another sequence's stores. Round 0 warms the caches and is
// not counted. The runs after of a sequence come 1 or 3 runs apart, an odd
// number, so that E's swap and C's sources in turn always leave a member
// other than the version kept last.
SequenceTimings measure(VersionsCatalogue& catalogue, int repeats) {
  SequenceTimings timings;
  for (int round = 0; round <= repeats; ++round) {
    for (const Sequence sequence : kSequences) {
      double before = 0;
      double synced_write = 0;
      double after = 0;
      if (round % 2 == 0) {
        before = catalogue.run(sequence, false);
        synced_write = catalogue.synced_write();
        after = catalogue.run(sequence, true);
      } else {
        after = catalogue.run(sequence, true);
        before = catalogue.run(sequence, false);
        synced_write = catalogue.synced_write();
      }
      if (round == 0) continue;
      Timings& of_sequence = timings[place_of(sequence)];
      of_sequence.before.push_back(before);
      of_sequence.synced_write.push_back(synced_write);
      of_sequence.after.push_back(after);
    }
  }
  return timings;
}

std::string size_name(size_t bytes) { return std::to_string(bytes / kKiB) + " KiB"; }

// 40960000 as "40,960,000".
std::string grouped(uintmax_t value) {
  std::string digits = std::to_string(value);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

void report(int members, size_t member_size, uintmax_t archive_bytes, int repeats, const SequenceTimings& timings) {
  const std::string shape = std::to_string(members) + " x " + size_name(member_size);
  print_note(shape + ": archive of " + grouped(archive_bytes) + " bytes, " + std::to_string(repeats) +
             (repeats == 1 ? " run" : " runs") + " of each, before and after");
  std::string parts = "before / synced write:";
  for (const Sequence sequence : kSequences) {
    const Timings& of_sequence = timings[place_of(sequence)];
    const std::string letter(kLetters[place_of(sequence)]);
    const double after = median(of_sequence.after);
    const double ratio = after / of_sequence.floor();
    print_figure(letter + ", " + shape + ", after / floor",
                 fixed(ratio, 2) + " x (" + fixed(after, 1) + " / " + fixed(of_sequence.floor(), 1) + " ms)",
                 "goal " + fixed(kGoal, 2) + " x", meets_goal(ratio, kGoal));
    parts += " " + letter + " " + fixed(median(of_sequence.before), 1) + " / " +
             fixed(median(of_sequence.synced_write), 2) + " ms" + (sequence == Sequence::kKill ? "" : ",");
  }
  print_note(parts);
}

using FileSystemMagic = decltype(std::declval<struct statfs>().f_type);
struct FileSystemName {
  FileSystemMagic magic;
  std::string_view name;
};
// ext2 and ext3 share ext4's number.
constexpr FileSystemName kFileSystemNames[] = {
    {EXT4_SUPER_MAGIC, "ext4"},         {TMPFS_MAGIC, "tmpfs"},     {RAMFS_MAGIC, "ramfs"},
    {BTRFS_SUPER_MAGIC, "btrfs"},       {XFS_SUPER_MAGIC, "xfs"},   {F2FS_SUPER_MAGIC, "f2fs"},
    {OVERLAYFS_SUPER_MAGIC, "overlay"}, {FUSE_SUPER_MAGIC, "fuse"}, {NFS_SUPER_MAGIC, "nfs"},
    {SMB2_SUPER_MAGIC, "smb2"},         {CIFS_SUPER_MAGIC, "cifs"}, {static_cast<FileSystemMagic>(0x2fc12fc1), "zfs"},
};

std::string file_system_of(const fs::path& folder) {
  struct statfs facts {};
  if (::statfs(folder.c_str(), &facts) != 0) return "unknown";
  for (const FileSystemName& known : kFileSystemNames) {
    if (known.magic == facts.f_type) return std::string(known.name);
  }
  char magic[32];
  std::snprintf(magic, sizeof magic, "magic 0x%lx", static_cast<unsigned long>(facts.f_type));
  return magic;
}

void report_file_system(const fs::path& folder) {
  const std::string name = file_system_of(folder);
  print_figure("file system of the scratch catalogues", name);
  print_note(folder.string());
  if (name == "tmpfs" || name == "ramfs") {
    print_note(name + " keeps its files in memory: an fsync costs nothing here, and these figures do not show");
    print_note("what syncing a version costs on a disk. Name a folder on the data's own file system (FOLDER,");
    print_note("KARVENT_BENCH_VERSIONS_DIR for bench/run).");
  }
}

constexpr int kSpaceTexts = 999;
constexpr int kSpaceEdits = 10;

struct VersionsSpace {
  uintmax_t bytes = 0;               // the files' sizes
  uintmax_t disk_bytes = 0;          // st_blocks x 512 of the files and the folders
  uintmax_t folders_disk_bytes = 0;  // of that, the folders'
  int files = 0;
  int folders = 0;
};

void keep_every_text(Program& program, int first, int last) {
  for (int n = first; n <= last; ++n) {
    std::optional<KeptVersion> kept;
    if (!keep_version(program, n, kept) || !kept)
      throw std::runtime_error("no version of " + std::to_string(n) + " was kept");
  }
}

VersionsSpace space_of(const fs::path& top) {
  VersionsSpace space;
  const auto add = [&space](const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("cannot look at " + path.string());
    space.disk_bytes += static_cast<uintmax_t>(info.st_blocks) * 512;
    if (S_ISREG(info.st_mode)) {
      space.bytes += static_cast<uintmax_t>(info.st_size);
      ++space.files;
    } else if (S_ISDIR(info.st_mode)) {
      space.folders_disk_bytes += static_cast<uintmax_t>(info.st_blocks) * 512;
      ++space.folders;
    }
  };
  add(top);
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(top)) add(item.path());
  return space;
}

// Each edit keeps the text it replaces through keep_version, the call E
// makes before its dialogue; nothing else an edit does adds to VERSIONS/.
// So each round stores every text changed and keeps each one as ten E runs
// would: the same files, written the same way into the same folders, in
// seconds where 9,990 whole E sequences would take minutes. The archive
// holds 100 of the texts at a time: keep_version reads only member n, and
// opening an archive of 999 members (some 5 ms with its checks) for each of
// the 9,990 would add a minute and not a byte.
VersionsSpace measure_space(const fs::path& parent) {
  constexpr int kTexts = kSpaceTexts;
  constexpr int kTextsAtATime = 100;
  constexpr size_t kTextSize = 4 * kKiB;
  NoShell no_shell;
  ArchiveCatalogue catalogue(no_shell, {kTextsAtATime, kTextSize, kTexts, "true", parent});
  const fs::path archive = catalogue.data_directory() / "KARDATA.zip";
  for (int edit = 0; edit < kSpaceEdits; ++edit) {
    for (int first = 1; first <= kTexts; first += kTextsAtATime) {
      const int last = std::min(first + kTextsAtATime - 1, kTexts);
      fs::remove(archive);
      catalogue.put_members(first, last, [edit](int n) { return fresh_text(n, edit, kTextSize); });
      keep_every_text(catalogue.program(), first, last);
    }
  }
  return space_of(catalogue.data_directory() / "VERSIONS");
}

void report_space(const VersionsSpace& space) {
  print_figure("VERSIONS/, bytes of the versions", grouped(space.bytes) + " in " + grouped(space.files) + " files");
  print_figure("VERSIONS/, disk blocks (st_blocks x 512)",
               grouped(space.disk_bytes) + ": " + fixed(static_cast<double>(space.disk_bytes) / space.bytes, 2) +
                   " x the bytes");
  print_note("of which its " + grouped(space.folders) + " folders " + grouped(space.folders_disk_bytes) +
             "; a text's " + std::to_string(kSpaceEdits) + " versions take " + grouped(space.disk_bytes / kSpaceTexts) +
             " bytes of disk");
}

}  // namespace
}  // namespace karvent::bench

int main(int argc, char** argv) {
  using namespace karvent::bench;
  if (argc < 2) {
    std::fprintf(stderr, "usage: karvent_versions_bench BUILD_DIR [REPEATS [LARGEST_REPEATS [FOLDER]]]\n");
    return 2;
  }
  const fs::path build = fs::absolute(argv[1]);
  const int repeats = argc > 2 ? std::stoi(argv[2]) : 11;
  const int largest_repeats = argc > 3 ? std::stoi(argv[3]) : 5;
  const fs::path folder = argc > 4 && *argv[4] != '\0' ? fs::absolute(argv[4]) : build;
  ::setenv("COMSPEC", (build / "karvent-cmd").c_str(), 1);
  print_heading("Keeping versions: E, C, M and K sequences, real karvent-cmd, zip and unzip (ms, medians)");
  print_note("before: none kept (keep_versions off); after: one kept; floor: before + one synced write of the");
  print_note("member's size, written as a version is. E's editor is `" + std::string(kEditor) +
             "`, so that every edit changes its text.");
  try {
    report_file_system(folder);
    for (const size_t member_size : kMemberSizes) {
      for (const int members : kArchiveSizes) {
        const bool largest = members == kLargestArchive && member_size == kLargestMemberSize;
        const int runs = largest ? largest_repeats : repeats;
        VersionsCatalogue catalogue(members, member_size, folder);
        const SequenceTimings timings = measure(catalogue, runs);
        report(members, member_size, catalogue.archive_bytes(), runs, timings);
      }
    }
    print_heading("Space of versions: " + std::to_string(kSpaceEdits) + " edits of each of " +
                  std::to_string(kSpaceTexts) + " texts of 4 KiB");
    report_space(measure_space(folder));
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "karvent_versions_bench: %s\n", failure.what());
    return 1;
  }
}
