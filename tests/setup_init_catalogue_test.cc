// SPDX-License-Identifier: MIT
// karvent --init: what it writes; where something is in its way, it refuses,
// or fails half-way, and the directory is left byte for byte as it was; a
// run killed at any step is finished by the next. (A new catalogue started,
// a real kill and a real full disk are in tests/integration.)
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "base/fatal_error.h"
#include "setup/init_catalogue.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// What --init has always written, spelled out here rather than taken from
// the code, so that a change to any byte of it shows.
const char kDefaultConfig[] =
    "eval \"${VISUAL:-${EDITOR:-$(command -v editor||echo vi)}}\"\r\neval \"${PAGER:-$(command -v pager||echo "
    "less)}\"\r\nunzip -o -qq\r\nzip -q\r\n\r\n\r\n"
    "notes/\r\nrecipes/\r\nwork/\r\nletters/\r\nattic/\r\n";
const char* const kDataDirectories[] = {"notes", "recipes", "work", "letters", "attic"};

std::string unused_index() {
  std::string bytes;
  for (int n = 1; n <= 999; ++n) bytes += "N...... Not used               ";
  return bytes;
}

// The tree of a finished catalogue, with `over_it` laid over it: a path and
// its entry, or an empty text where the catalogue's entry is not there.
std::map<std::string, std::string> new_catalogue(const std::map<std::string, std::string>& over_it = {}) {
  std::map<std::string, std::string> tree{{"KARVENT.CFG", std::string("file: ") + kDefaultConfig}};
  for (const std::string directory : kDataDirectories) {
    tree[directory] = "<directory>";
    tree[directory + "/KARVENT.KEY"] = "file: " + unused_index();
    tree[directory + "/KILL.FIL"] = "file: ...\r\n";
  }
  for (const auto& [path, entry] : over_it) {
    if (entry.empty()) {
      tree.erase(path);
    } else {
      tree[path] = entry;
    }
  }
  return tree;
}

void empty_here() {
  for (const auto& item : fs::directory_iterator(".")) fs::remove_all(item.path());
}

class InitCatalogue : public ::testing::Test {
 protected:
  InitCatalogue() { dir.enter(); }

  int init() { return init_catalogue(out, err); }

  TempDir dir;
  std::ostringstream out;
  std::ostringstream err;
};

constexpr const char* kOverACatalogue = "karvent: --init never writes over a catalogue; nothing was changed.";
constexpr const char* kOverAUsersFile =
    "karvent: --init never writes over a file it did not make; nothing was changed.";

struct InTheWay {
  const char* name;
  std::function<void()> make;
  const char* reason;  // the line on standard error that says why
  const char* rule = kOverACatalogue;
};

void PrintTo(const InTheWay& c, std::ostream* out) { *out << c.name; }

void put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path());
  write_file(path, bytes);
}

const InTheWay kInTheWay[] = {
    {"Configuration", [] { put("KARVENT.CFG", "mine\r\n"); },
     "karvent: there is a catalogue here already: KARVENT.CFG."},
    {"ConfigurationInLowerCase", [] { put("karvent.cfg", "from a FAT disk\r\n"); },
     "karvent: there is a catalogue here already: karvent.cfg."},
    {"ConfigurationInMixedCase", [] { put("Karvent.Cfg", ""); },
     "karvent: there is a catalogue here already: Karvent.Cfg."},
    {"IndexInADataDirectory", [] { put("notes/KARVENT.KEY", "Ymy only note"); },
     "karvent: there is a catalogue in notes/ already: notes/KARVENT.KEY."},
    {"IndexInLowerCase", [] { put("attic/karvent.key", ""); },
     "karvent: there is a catalogue in attic/ already: attic/karvent.key."},
    {"ArchiveOfTexts", [] { put("recipes/KARDATA.ZIP", "PK"); },
     "karvent: there is a catalogue in recipes/ already: recipes/KARDATA.ZIP."},
    // Another archiver's, as a catalogue copied from DOS holds it.
    {"ArchiveOfAnotherArchiver", [] { put("work/KARDATA.ARJ", "\x60\xea"); },
     "karvent: there is a catalogue in work/ already: work/KARDATA.ARJ."},
    {"ArchiveWithoutExtension", [] { put("letters/kardata", ""); },
     "karvent: there is a catalogue in letters/ already: letters/kardata."},
    {"KillFileOfTheUsers", [] { put("letters/KILL.FIL", "old kill file"); },
     "karvent: letters/KILL.FIL is here already, and --init did not make it.", kOverAUsersFile},
    {"KillFileFromAFatDisk", [] { put("notes/kill.fil", "...\r\n"); },
     "karvent: notes/kill.fil is here already, and --init did not make it.", kOverAUsersFile},
    {"FileWhereADataDirectoryGoes", [] { put("work", "a file"); }, "karvent: work is here and is not a directory."},
    // An index is taken for one a killed --init left only where it is byte
    // for byte its own, under its own name, with no archive beside it.
    {"IndexAsInitWritesItButOneEntryUsed",
     [] {
       std::string index = unused_index();
       index[11 * 31] = 'Y';
       put("notes/KARVENT.KEY", index);
     },
     "karvent: there is a catalogue in notes/ already: notes/KARVENT.KEY."},
    {"IndexAsInitWritesItAndMore", [] { put("recipes/KARVENT.KEY", unused_index() + "Y"); },
     "karvent: there is a catalogue in recipes/ already: recipes/KARVENT.KEY."},
    {"IndexAsInitWritesItInLowerCase", [] { put("work/karvent.key", unused_index()); },
     "karvent: there is a catalogue in work/ already: work/karvent.key."},
    {"IndexAsInitWritesItBesideAnArchive",
     [] {
       put("attic/KARVENT.KEY", unused_index());
       put("attic/KARDATA.zip", "PK");
     },
     "karvent: there is a catalogue in attic/ already: attic/KARDATA.zip."},
};

class InitCatalogueInTheWay : public InitCatalogue, public ::testing::WithParamInterface<InTheWay> {};

TEST_P(InitCatalogueInTheWay, RefusesAndChangesNothing) {
  put("letters/todo.txt", "buy milk");
  GetParam().make();
  const auto before = tree_here();
  EXPECT_EQ(init(), 1);
  EXPECT_EQ(tree_here(), before);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), std::string(GetParam().reason) + "\n" + GetParam().rule + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, InitCatalogueInTheWay, ::testing::ValuesIn(kInTheWay),
                         [](const auto& info) { return std::string(info.param.name); });

// The last data directory cannot take its kill file (a directory stands
// where it is written first, which no user, root included, can write as a
// file): everything made before is taken away again, so the next --init is
// not refused by a half-made catalogue.
TEST_F(InitCatalogue, AFailureHalfWayTakesBackWhatItMade) {
  put("letters/todo.txt", "buy milk");
  fs::create_directories("attic/KILL.FIL.karvent-init");
  const auto before = tree_here();
  EXPECT_EQ(init(), 75);
  EXPECT_EQ(tree_here(), before);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "karvent: Cannot write attic/KILL.FIL: File exists.\n"
            "karvent: --init failed (error 75) and took back what it had made.\n");
}

// A new catalogue is byte for byte what --init has always made, with the
// modes a file and a directory get from the umask, nothing else beside it.
TEST_F(InitCatalogue, WritesWhatItAlwaysHas) {
  const mode_t umask_before = ::umask(022);
  EXPECT_EQ(init(), 0);
  ::umask(umask_before);
  EXPECT_EQ(tree_here(), new_catalogue());
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(out.str(), "karvent: made a new catalogue in " + fs::current_path().string() +
                           ":\n"
                           "  KARVENT.CFG    the configuration: editor, viewer, archiver, data directories\n"
                           "  notes/         data directory 1: an index of 999 unused entries, and KILL.FIL\n"
                           "  recipes/       data directory 2: an index of 999 unused entries, and KILL.FIL\n"
                           "  work/          data directory 3: an index of 999 unused entries, and KILL.FIL\n"
                           "  letters/       data directory 4: an index of 999 unused entries, and KILL.FIL\n"
                           "  attic/         data directory 5: an index of 999 unused entries, and KILL.FIL\n"
                           "Start it here with:  karvent\n");
  for (const auto& [path, entry] : new_catalogue()) {
    const fs::perms expected = entry == "<directory>" ? fs::perms(0755) : fs::perms(0644);
    EXPECT_EQ(fs::status(path).permissions(), expected) << path;
  }
}

// How a child running --init ended, and what it wrote on standard error.
struct ChildEnd {
  int exit_status = -1;
  int signal = 0;
  std::string err;
};

// --init in a child process with `after_step`, `first` run in the child
// before it (a limit to set), so that a kill or a limit ends only the child.
ChildEnd init_in_child(const InitStepHook& after_step, const std::function<void()>& first = {}) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (first) first();
    std::ostringstream out;
    std::ostringstream err;
    const int status = init_catalogue(out, err, after_step);
    const std::string text = err.str();
    [[maybe_unused]] const ssize_t written = ::write(pipe_fds[1], text.data(), text.size());
    ::_exit(status);
  }
  ::close(pipe_fds[1]);
  ChildEnd end;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) end.err.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

struct StartingState {
  const char* name;
  std::function<void()> make;
  std::map<std::string, std::string> in_the_end;  // over the new catalogue
};

void PrintTo(const StartingState& c, std::ostream* out) { *out << c.name; }

const StartingState kStartingStates[] = {
    {"EmptyDirectory", [] {}, {}},
    {"AmongTheUsersFiles",
     [] {
       put("notes/todo.txt", "buy milk");
       fs::create_directory("attic");
     },
     {{"notes/todo.txt", "file: buy milk"}}},
};

class InitCatalogueKilled : public InitCatalogue, public ::testing::WithParamInterface<StartingState> {};

// Killed after any one of its changes, it leaves no KARVENT.CFG or the whole
// of it, never a catalogue that karvent would start on half-made; the next
// --init finishes it, leaving what a run without a kill makes.
TEST_P(InitCatalogueKilled, AtAnyStepTheNextRunFinishesIt) {
  const std::map<std::string, std::string> finished = new_catalogue(GetParam().in_the_end);
  for (int k = 1; k < 1000; ++k) {
    SCOPED_TRACE("killed after step " + std::to_string(k));
    empty_here();
    GetParam().make();
    const ChildEnd killed = init_in_child([k](int step) {
      if (step == k) ::raise(SIGKILL);
    });
    if (killed.signal != SIGKILL) {  // it ended before step k: every step has had its kill
      EXPECT_EQ(killed.exit_status, 0) << killed.err;
      EXPECT_EQ(tree_here(), finished);
      return;
    }
    if (fs::exists("KARVENT.CFG")) {
      EXPECT_EQ(read_file("KARVENT.CFG"), kDefaultConfig);
    } else {
      out.str("");
      err.str("");
      EXPECT_EQ(init(), 0) << err.str();
    }
    EXPECT_EQ(tree_here(), finished);
  }
  FAIL() << "--init never ended";
}

INSTANTIATE_TEST_SUITE_P(Cases, InitCatalogueKilled, ::testing::ValuesIn(kStartingStates),
                         [](const auto& info) { return std::string(info.param.name); });

// What a killed run left: an index already in place (kept, not written
// again) and its kill file, an unfinished kill file, index and
// configuration.
TEST_F(InitCatalogue, FinishesWhatAKilledRunLeftAndKeepsItsIndex) {
  put("notes/KARVENT.KEY", unused_index());
  put("notes/KILL.FIL", "...\r\n");
  put("recipes/KILL.FIL.karvent-init", "..");
  put("recipes/KARVENT.KEY.karvent-init", "N...... Not");
  put("KARVENT.CFG.karvent-init", "${VISUAL:-");
  struct stat kept_before;
  ASSERT_EQ(::stat("notes/KARVENT.KEY", &kept_before), 0);
  EXPECT_EQ(init(), 0) << err.str();
  EXPECT_EQ(tree_here(), new_catalogue());
  struct stat kept_after;
  ASSERT_EQ(::stat("notes/KARVENT.KEY", &kept_after), 0);
  EXPECT_EQ(kept_after.st_ino, kept_before.st_ino) << "the index was written again";
}

// A failure after any one of its changes (a full disk, say) takes them all
// back: the user's files stay.
TEST_F(InitCatalogue, AFailureAtAnyStepTakesBackWhatItMade) {
  for (int k = 1; k < 1000; ++k) {
    SCOPED_TRACE("failed after step " + std::to_string(k));
    empty_here();
    put("letters/todo.txt", "buy milk");
    put("notes/todo.txt", "buy milk");
    const auto before = tree_here();
    out.str("");
    err.str("");
    const int status = init_catalogue(out, err, [k](int step) {
      if (step == k) throw FatalError(61, {"Cannot write here: No space left on device."}, FatalError::Text::kUtf8);
    });
    if (status == 0) return;  // it ended before step k
    EXPECT_EQ(status, 61);
    EXPECT_EQ(tree_here(), before);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "karvent: Cannot write here: No space left on device.\n"
              "karvent: --init failed (error 61) and took back what it had made.\n");
  }
  FAIL() << "--init never ended";
}

// Under `ulimit -f` the index cannot be written whole: the run says so and
// takes back what it made, where the signal would have ended it half-way.
TEST_F(InitCatalogue, AFileSizeLimitIsToldAndTakenBack) {
  put("letters/todo.txt", "buy milk");
  const auto before = tree_here();
  const ChildEnd limited = init_in_child({}, [] {
    const rlimit limit{20000, 20000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(limited.signal, 0);
  EXPECT_EQ(limited.exit_status, 75);
  EXPECT_EQ(limited.err,
            "karvent: Cannot write notes/KARVENT.KEY: File too large.\n"
            "karvent: --init failed (error 75) and took back what it had made.\n");
  EXPECT_EQ(tree_here(), before);
  EXPECT_EQ(init(), 0) << err.str();
  EXPECT_EQ(tree_here(), new_catalogue({{"letters/todo.txt", "file: buy milk"}}));
}

// A second --init while one runs in the same directory refuses, changing
// nothing; the first then finishes.
TEST_F(InitCatalogue, ASecondWhileOneRunsRefuses) {
  const pid_t first = ::fork();
  if (first == 0) {
    std::ostringstream first_out;
    std::ostringstream first_err;
    ::_exit(init_catalogue(first_out, first_err, [](int step) {
      if (step == 3) ::raise(SIGSTOP);
    }));
  }
  int status = 0;
  ::waitpid(first, &status, WUNTRACED);
  if (!WIFSTOPPED(status)) {
    ::kill(first, SIGKILL);
    ::waitpid(first, &status, 0);
    FAIL() << "the first --init did not stop at step 3";
  }
  const auto half_made = tree_here();
  EXPECT_EQ(init(), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "karvent: another karvent --init is making a catalogue here.\n"
            "karvent: let it finish; nothing was changed.\n");
  EXPECT_EQ(tree_here(), half_made);
  ::kill(first, SIGCONT);
  ::waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(tree_here(), new_catalogue());
}

struct LinkCase {
  const char* name;
  const char* link;       // in the working directory
  const char* points_to;  // in another directory
  const char* reason;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

const LinkCase kLinks[] = {
    {"DataDirectory", "notes", "folder", "karvent: notes is a symbolic link."},
    {"DataDirectoryToNothing", "attic", "no such folder", "karvent: attic is a symbolic link."},
    {"KillFile", "letters/KILL.FIL", "precious", "karvent: letters/KILL.FIL is a symbolic link."},
    {"KillFileInLowerCase", "work/kill.fil", "precious", "karvent: work/kill.fil is a symbolic link."},
    {"KillFileToNothing", "recipes/KILL.FIL", "no such file", "karvent: recipes/KILL.FIL is a symbolic link."},
};

class InitCatalogueLink : public InitCatalogue, public ::testing::WithParamInterface<LinkCase> {};

// Nothing is written through a link: neither where it points nor here.
TEST_P(InitCatalogueLink, IsNamedAndRefused) {
  TempDir elsewhere;
  fs::create_directory(elsewhere.path() / "folder");
  write_file(elsewhere.path() / "precious", "not a kill file");
  const fs::path link = GetParam().link;
  if (link.has_parent_path()) fs::create_directories(link.parent_path());
  fs::create_symlink(elsewhere.path() / GetParam().points_to, link);
  const auto before = tree_here();
  const auto elsewhere_before = tree_here(elsewhere.path());
  EXPECT_EQ(init(), 1);
  EXPECT_EQ(tree_here(), before);
  EXPECT_EQ(tree_here(elsewhere.path()), elsewhere_before);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), std::string(GetParam().reason) +
                           "\nkarvent: --init never writes through a symbolic link; nothing was changed.\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, InitCatalogueLink, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace karvent
