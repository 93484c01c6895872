// SPDX-License-Identifier: MIT
// --find, --list and --show of the real program on a catalogue made by
// --init, its texts stored by the real zip: what each prints where, its exit
// status, that it works while a catalogue holds the locks, and that it
// never changes a file.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "entries/journal.h"
#include "screen/prompts.h"
#include "search/zip_library.h"
#include "support/lock_holder.h"
#include "support/real_catalogue.h"
#include "support/zip_writer.h"

namespace karvent {
namespace {

using Ran = RealCatalogue::Query;

class Queries : public ::testing::Test {
 protected:
  Queries() {
    EXPECT_EQ(run("--init").end.exit_status, 0);
    std::string index = read_file(path("notes/KARVENT.KEY"));
    put(index, 3, "Garden ideas");
    put(index, 12, "Caf\x82 notes");  // code page 437, as the index holds it
    put(index, 40, "Empty");
    write_file(path("notes/KARVENT.KEY"), index);
    write_file(path("notes/3"), "beans\r\nDie \303\234bersicht, May\r\n");
    write_file(path("notes/12"), "caf\x82 au lait\r\n");  // written on a PC
    write_file(path("notes/40"), "");
    write_file(path("notes/41"), "\303\274ber, but inactive\n");
    EXPECT_EQ(run_through_shell("cd " + shell_quoted(path("notes").string()) +
                                " && zip -q KARDATA 3 12 40 41 && rm 3 12 40 41")
                  .exit_status,
              0);
  }

  std::filesystem::path path(const std::string& name) const { return catalogue.path_of(name); }

  static void put(std::string& index, int n, const std::string& description) {
    index.replace(static_cast<size_t>(n - 1) * 31, 31, index_record('Y', description));
  }

  // `wrapper` stands before the program on its command line.
  Ran run(const std::string& arguments, const std::string& wrapper = "") const {
    return catalogue.query(arguments, wrapper);
  }

  RealCatalogue catalogue;
};

struct QueryCase {
  const char* arguments;
  int exit_status;
  std::string out;
  std::string err;
};

void PrintTo(const QueryCase& c, std::ostream* out) { *out << c.arguments; }

class QueryCases : public Queries, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryCases, PrintWhatTheyFindAndChangeNothing) {
  const FileTree before = files_under(catalogue.working_directory());
  const Ran ran = run(GetParam().arguments);
  EXPECT_EQ(ran.end.exit_status, GetParam().exit_status);
  EXPECT_EQ(ran.out, GetParam().out);
  if (GetParam().exit_status == 2) {
    EXPECT_EQ(ran.err.substr(0, ran.err.find('\n') + 1), GetParam().err);
  } else {
    EXPECT_EQ(ran.err, GetParam().err);
  }
  EXPECT_EQ(files_under(catalogue.working_directory()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryCases,
    ::testing::Values(QueryCase{"--list", 0, "3\tGarden ideas\n12\tCaf\xC3\xA9 notes\n40\tEmpty\n", ""},
                      QueryCase{"--find \303\274ber", 0, "3\tGarden ideas\t2\tDie \303\234bersicht, May\n", ""},
                      QueryCase{"--find CAF\xC3\x89", 0, "12\tCaf\xC3\xA9 notes\t1\tcaf\xC3\xA9 au lait\n", ""},
                      QueryCase{"--find 'BEANS'", 0, "3\tGarden ideas\t1\tbeans\n", ""},
                      QueryCase{"--find quince", 1, "", ""}, QueryCase{"--show 12", 0, "caf\x82 au lait\r\n", ""},
                      QueryCase{"--show 40", 0, "", ""},
                      QueryCase{"--show 13", 1, "", "karvent: entry 13 is not in use (notes/KARVENT.KEY)\n"},
                      QueryCase{"--dir 2 --list", 0, "", ""}, QueryCase{"--find beans --dir 2", 1, "", ""},
                      QueryCase{"--show 3 --dir 2", 1, "", "karvent: entry 3 is not in use (recipes/KARVENT.KEY)\n"},
                      QueryCase{"--find", 2, "", "karvent: --find needs a value\n"},
                      QueryCase{"--find ''", 2, "", "karvent: --find needs a text to find\n"},
                      QueryCase{"--show 1000", 2, "", "karvent: --show takes an entry number from 1 to 999\n"},
                      QueryCase{"--show x12", 2, "", "karvent: --show takes an entry number from 1 to 999\n"},
                      QueryCase{"--dir 6 --list", 2, "", "karvent: --dir takes a data directory from 1 to 5\n"},
                      QueryCase{"--dir 2", 2, "",
                                "karvent: --dir goes with --find, --list, --show, --versions or --prune-versions\n"},
                      QueryCase{"--list --show 3", 2, "",
                                "karvent: give one of --find, --list, --show, --versions and --prune-versions\n"},
                      QueryCase{"--list extra", 2, "", "karvent: unknown argument: extra\n"}));

TEST_F(Queries, WorkWhileACatalogueHoldsItsLocks) {
  LockingProcess config_lock(path("KARVENT.CFG").string());
  LockingProcess index_lock(path("notes/KARVENT.KEY").string());
  EXPECT_EQ(run("--list").end.exit_status, 0);
  EXPECT_EQ(run("--find beans").out, "3\tGarden ideas\t1\tbeans\n");
  EXPECT_EQ(run("--show 3").end.exit_status, 0);
}

TEST_F(Queries, ADamagedTextIsNamedAndTheOthersAreStillSearched) {
  write_zip(path("notes/KARDATA.zip"), {{"3", "beans BROKEN\n"}, {"12", "more beans\n"}}, Compression::kStore);
  damage_file_at(path("notes/KARDATA.zip"), "BROKEN");
  const Ran found = run("--find beans");
  EXPECT_EQ(found.end.exit_status, 0);
  EXPECT_EQ(found.out, "12\tCaf\xC3\xA9 notes\t1\tmore beans\n");
  EXPECT_EQ(found.err, "karvent: notes/KARDATA.zip: text 3 not searched: CRC error\n");

  const Ran shown = run("--show 3");
  EXPECT_EQ(shown.end.exit_status, 75);
  EXPECT_EQ(shown.err, "karvent: Cannot read text 3 in notes/KARDATA.zip: CRC error.\n");
}

// Seconds since some fixed moment, for how long a reader waited.
double seconds_now() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The catalogue of the working directory, at its store of 12 into notes/:
// it holds the lock, and its journal says the store has begun.
class StoreUnderWay : public Queries {
 protected:
  void store_begun(const std::string& data_directory = "notes/") {
    JournalPlan plan;
    plan.data_directory = data_directory;
    plan.archive_path = data_directory + "KARDATA";
    plan.extract_command = "unzip -o -qq";
    plan.command = "E 12";
    plan.steps = {{StepKind::kStore, 12, "zip -q " + data_directory + "KARDATA 12"}};
    write_file(path("KARVENT.JNL"), plan_text(plan) + "begun 0\n");
  }
};

TEST_F(StoreUnderWay, ReadersWaitAndThenSaySo) {
  store_begun();
  std::filesystem::current_path(catalogue.working_directory());
  WorkingDirectoryHolder catalogue_running(LockHolder::kCatalogue);
  for (const char* arguments : {"--show 3", "--find beans"}) {
    const double start = seconds_now();
    const Ran ran = run(arguments);
    const double waited = seconds_now() - start;
    EXPECT_EQ(ran.end.exit_status, 75) << arguments;
    EXPECT_EQ(ran.out, "") << arguments;
    EXPECT_EQ(ran.err, "karvent: a store is under way in notes/; try again in a moment\n") << arguments;
    EXPECT_GE(waited, 1.9) << arguments;
    EXPECT_LT(waited, 10.0) << arguments;
  }
}

// With no one storing (a journal a kill left, or a store in another data
// directory), the answer comes at once.
TEST_F(StoreUnderWay, ASignThatNoOneStoresDoesNotHoldAReaderUp) {
  store_begun();
  double start = seconds_now();
  EXPECT_EQ(run("--show 3").end.exit_status, 0);
  EXPECT_LT(seconds_now() - start, 1.5);
  store_begun("recipes/");
  std::filesystem::current_path(catalogue.working_directory());
  WorkingDirectoryHolder catalogue_running(LockHolder::kCatalogue);
  start = seconds_now();
  EXPECT_EQ(run("--show 3").out, "beans\r\nDie \303\234bersicht, May\r\n");
  EXPECT_LT(seconds_now() - start, 1.5);
}

// zip has removed the archive and not yet renamed its new one in: the
// reader waits for the rename and then answers with the new archive.
TEST_F(StoreUnderWay, AReaderBetweenZipsRemoveAndRenameWaitsForTheNewArchive) {
  const std::filesystem::path archive = path("notes/KARDATA.zip");
  const std::filesystem::path temporary = path("notes/ziQ3xY7a");
  std::filesystem::rename(archive, temporary);
  const pid_t zip = ::fork();
  if (zip == 0) {
    ::usleep(500000);
    std::filesystem::rename(temporary, archive);
    std::_Exit(0);
  }
  const Ran ran = run("--show 12");
  ::waitpid(zip, nullptr, 0);
  EXPECT_EQ(ran.end.exit_status, 0) << ran.err;
  EXPECT_EQ(ran.out, "caf\x82 au lait\r\n");
}

// A member stored as a link is no text; of a name held twice, the last is
// read, as the extract gives it.
TEST_F(Queries, ALinkIsNoTextAndOfANameHeldTwiceTheLastIsRead) {
  write_zip(path("notes/KARDATA.zip"), {{"3", "first beans\n"}, {"3", "last beans\n"}});
  EXPECT_EQ(run("--show 3").out, "last beans\n");
  EXPECT_EQ(run("--find beans").out, "3\tGarden ideas\t1\tlast beans\n");
  std::filesystem::remove(path("notes/KARDATA.zip"));
  std::filesystem::create_symlink("/etc/hostname", path("notes/12"));
  write_file(path("notes/3"), "beans\n");
  ASSERT_EQ(
      run_through_shell("cd " + shell_quoted(path("notes").string()) + " && zip -q --symlinks KARDATA 12 3 && rm 12 3")
          .exit_status,
      0);
  const Ran shown = run("--show 12");
  EXPECT_EQ(shown.end.exit_status, 1);
  EXPECT_EQ(shown.out, "");
  EXPECT_EQ(run("--find etc").out, "");
  EXPECT_EQ(run("--find beans").out, "3\tGarden ideas\t1\tbeans\n");
}

struct FailureCase {
  const char* arguments;
  std::string file;  // replaced by `bytes`, or removed where empty
  std::string bytes;
  int exit_status;
  std::string err;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.arguments << " with " << c.file; }

class QueryFailures : public Queries, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(QueryFailures, NameTheFileAndTheCause) {
  if (GetParam().bytes.empty()) {
    std::filesystem::remove(path(GetParam().file));
  } else {
    write_file(path(GetParam().file), GetParam().bytes);
  }
  const Ran ran = run(GetParam().arguments);
  EXPECT_EQ(ran.end.exit_status, GetParam().exit_status);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryFailures,
    ::testing::Values(FailureCase{"--list", "KARVENT.CFG", "", 53,
                                  "karvent: Cannot read KARVENT.CFG: No such file or directory.\n"},
                      FailureCase{"--find x", "notes/KARVENT.KEY", "", 53,
                                  "karvent: Cannot read notes/KARVENT.KEY: No such file or directory.\n"},
                      FailureCase{"--find x", "notes/KARDATA.zip", "not an archive", 75,
                                  "karvent: Cannot read notes/KARDATA.zip: it is not a zip archive.\n"},
                      FailureCase{"--show 3", "notes/KARDATA.zip", "PK\x03\x04 cut short", 75,
                                  "karvent: Cannot read notes/KARDATA.zip: it is not a zip archive.\n"}));

// What a command line starts as where libzip cannot be loaded: the
// library the programs load made empty, by a bind mount in a namespace of
// that run's own. Empty where this machine allows no such namespace.
std::string without_libzip() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&::zip_open), &info) == 0 || info.dli_fname == nullptr) return "";
  const std::string library = std::filesystem::canonical(info.dli_fname).string();
  const std::string wrapper = "unshare -rm sh -c " +
                              shell_quoted("mount --bind /dev/null " + shell_quoted(library) + " && exec \"$@\"") +
                              " sh";
  if (run_through_shell(wrapper + " true > /dev/null 2>&1").exit_status != 0) return "";
  return wrapper;
}

// F, --find and --show, which read the archive with libzip, name the
// package that holds it; --list, which reads no archive, works without.
TEST_F(Queries, WithoutLibzipTheReadersNameItsPackage) {
  const std::string wrapper = without_libzip();
  if (wrapper.empty()) GTEST_SKIP() << "this machine allows no mount namespace (unshare -rm) to hide libzip in";
  const std::string library(zip_library_name());
  const std::string package = zip_library_package();
  if (library == "libzip.so.4") {
    EXPECT_EQ(package, "libzip4");
  }
  for (const char* arguments : {"--find beans", "--show 3"}) {
    const Ran ran = run(arguments, wrapper);
    EXPECT_EQ(ran.end.exit_status, 75) << arguments;
    EXPECT_TRUE(ran.err.starts_with("karvent: Cannot read notes/KARDATA.zip: cannot load " + library + " ("))
        << ran.err;
    EXPECT_TRUE(ran.err.ends_with("); install the package " + package + ".\n")) << ran.err;
  }
  EXPECT_EQ(run("--list", wrapper).end.exit_status, 0);

  ASSERT_EQ(catalogue.run({"n", "f", "", "q"}, wrapper).exit_status, 0) << catalogue.output();
  const std::string message = "   F needs " + library + ", which cannot be loaded; install " + package + ".";
  EXPECT_LE(message.size(), kLongestMessage);
  EXPECT_NE(catalogue.output().find(message + " ENTER"), std::string::npos) << catalogue.output();
}

}  // namespace
}  // namespace karvent
