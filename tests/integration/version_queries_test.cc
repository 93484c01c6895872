// SPDX-License-Identifier: MIT
// --versions, --show --kept and --prune-versions of the real program on a
// catalogue made by --init, its versions written as a store keeps them:
// what each prints, its exit status, that the readers work while a
// catalogue holds the locks and change nothing, and that pruning keeps the
// newest of each entry and waits for no catalogue.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "entries/versions_folder.h"
#include "support/lock_holder.h"
#include "support/real_catalogue.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

using Ran = RealCatalogue::Query;

// Runs the real program for one command line at a time and compares exit status, printed text and
// files with what is expected. The fixture first makes a catalogue with --init, then writes three
// version files straight into the notes folder: two for entry 12 and an empty one for entry 40.
// The table of cases starts from that state and also compares the working directory before and
// after. The other tests lock the index or date versions relative to the clock before pruning.
class VersionQueries : public ::testing::Test {
 protected:
  VersionQueries() {
    EXPECT_EQ(run("--init").end.exit_status, 0);
    keep(12, "20261221T091705Z", "Garden plan\tspring\x1b[31m\nsecond line\n");
    // Same second as the version above, so the name carries -02 and ranks as the newer of the two:
    // it is number 1 in the listing, the plain name number 2. Its size is 5 + 70 + 2 + 5 = 82
    // bytes.
    keep(12, "20261221T091705Z-02", std::string("caf\x82 ") + std::string(70, 'a') + "\r\nmore\n");
    keep(40, "20261220T080000Z", "");
  }

  void keep(int n, const std::string& name, const std::string& text) const {
    fs::create_directories(path("notes/VERSIONS/" + std::to_string(n)));
    write_file(path("notes/VERSIONS/" + std::to_string(n) + "/" + name), text);
  }

  fs::path path(const std::string& name) const { return catalogue.path_of(name); }

  // The zone is fixed so that the expected times match the Z times in the names on a machine in
  // another zone.
  Ran run(const std::string& arguments) const { return catalogue.query(arguments, "env TZ=UTC"); }

  RealCatalogue catalogue;
};

struct QueryCase {
  const char* arguments;
  int exit_status;
  std::string out;
  std::string err;  // for a usage error, its first line
};

void PrintTo(const QueryCase& c, std::ostream* out) { *out << c.arguments; }

class VersionQueryCases : public VersionQueries, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(VersionQueryCases, PrintWhatIsKeptAndChangeNothing) {
  const FileTree before = files_under(catalogue.working_directory());
  const Ran ran = run(GetParam().arguments);
  EXPECT_EQ(ran.end.exit_status, GetParam().exit_status);
  EXPECT_EQ(ran.out, GetParam().out);
  // A usage error is compared up to and including its first line feed. Without a line feed, npos +
  // 1 wraps to 0 and an empty text is compared, which fails against the expected message.
  EXPECT_EQ(ran.end.exit_status == 2 ? ran.err.substr(0, ran.err.find('\n') + 1) : ran.err, GetParam().err);
  EXPECT_EQ(files_under(catalogue.working_directory()), before);
}

// 36 + 82 bytes for entry 12 and 0 for entry 40. Changing a text the fixture writes changes this
// total, and the sizes in the listings too.
const std::string kTotal = "All versions in notes/VERSIONS/ take 118 bytes.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionQueryCases,
    ::testing::Values(
        // Newest first; the first line cut at 60 characters, code page 437
        // read as such, and no control character printed raw.
        QueryCase{"--versions 12", 0,
                  "1\t20261221T091705Z-02\t2026-12-21 09:17:05\t82\tcaf\xC3\xA9 " + std::string(55, 'a') + "\n" +
                      "2\t20261221T091705Z\t2026-12-21 09:17:05\t36\tGarden plan\\tspring\\x1b[31m\n" + kTotal,
                  ""},
        QueryCase{"--versions 40", 0, "1\t20261220T080000Z\t2026-12-20 08:00:00\t0\t\n" + kTotal, ""},
        QueryCase{"--versions 13", 1, kTotal, ""},
        QueryCase{"--versions 12 --dir 2", 1, "All versions in recipes/VERSIONS/ take 0 bytes.\n", ""},
        QueryCase{"--show 12 --kept 2", 0, "Garden plan\tspring\x1b[31m\nsecond line\n", ""},
        QueryCase{"--kept 20261221T091705Z --show 12", 0, "Garden plan\tspring\x1b[31m\nsecond line\n", ""},
        // A killed text's versions are shown as any other.
        QueryCase{"--show 40 --kept 1", 0, "", ""},
        QueryCase{"--show 12 --kept 3", 1, "", "karvent: no version 3 of 12 in notes/VERSIONS/12/\n"},
        QueryCase{"--show 12 --kept 0", 1, "", "karvent: no version 0 of 12 in notes/VERSIONS/12/\n"},
        QueryCase{"--versions", 2, "", "karvent: --versions needs a value\n"},
        QueryCase{"--versions 0", 2, "", "karvent: --versions takes an entry number from 1 to 999\n"},
        QueryCase{"--versions 12 13", 2, "", "karvent: unknown argument: 13\n"},
        QueryCase{"--versions 12 --kept 1", 2, "", "karvent: --kept goes with --show\n"},
        QueryCase{"--kept 1", 2, "", "karvent: --kept goes with --show\n"},
        QueryCase{"--show 12 --kept 1 --kept 2", 2, "", "karvent: --kept is given twice\n"},
        QueryCase{"--prune-versions", 2, "", "karvent: --prune-versions needs a value\n"},
        QueryCase{"--prune-versions -1", 2, "", "karvent: --prune-versions takes a number of days from 0 to 36500\n"},
        QueryCase{"--prune-versions 7 --versions 12", 2, "",
                  "karvent: give one of --find, --list, --show, --versions and --prune-versions\n"}));

TEST_F(VersionQueries, ReadersWorkWhileACatalogueHoldsItsLocks) {
  // A named object, so the holder lives until the test ends and both queries run against it.
  LockingProcess index_lock(path("notes/KARVENT.KEY").string());
  EXPECT_EQ(run("--versions 12").end.exit_status, 0);
  EXPECT_EQ(run("--show 12 --kept 1").end.exit_status, 0);
}

// Names of a time some days before now.
std::string days_ago(int days) {
  const std::time_t then = std::time(nullptr) - days * 24 * 60 * 60;
  return next_version_name({}, then);
}

TEST_F(VersionQueries, PruningKeepsTheNewestOfEachEntryAndWhatIsYounger) {
  // Kept in variables because days_ago reads the clock on each call: a second call for the check
  // could give another name than the file was written under.
  const std::string month_ago = days_ago(30);
  const std::string yesterday = days_ago(1);
  // Clears out the two fixture versions, whose fixed dates would compete with the relative ones
  // for newest.
  fs::remove_all(path("notes/VERSIONS/12"));
  keep(12, month_ago, "a month ago\n");
  keep(12, days_ago(10), "ten days ago\n");
  keep(12, yesterday, "yesterday\n");
  keep(7, month_ago, "only one, old\n");
  write_file(path("notes/VERSIONS/12/.karvent-new-a1b2c3"), "half written");
  const Ran ran = run("--prune-versions 7");
  EXPECT_EQ(ran.end.exit_status, 0) << ran.err;
  // Removed are 12 + 13 bytes, a month and ten days old. Left are 10 for yesterday, 14 for entry 7
  // and 0 for entry 40. The half-written file goes too but is in neither count.
  EXPECT_EQ(ran.out, "Removed 2 versions (25 bytes); 3 remain in notes/VERSIONS/, 24 bytes.\n");
  EXPECT_EQ(version_names(path("notes/VERSIONS/12/").string()), std::vector<std::string>{yesterday});
  // Older than the 7 days, yet kept as the only version of its entry.
  EXPECT_EQ(version_names(path("notes/VERSIONS/7/").string()), std::vector<std::string>{month_ago});
  EXPECT_EQ(version_names(path("notes/VERSIONS/40/").string()).size(), 1u);
  EXPECT_FALSE(fs::exists(path("notes/VERSIONS/12/.karvent-new-a1b2c3")));
}

TEST_F(VersionQueries, PruningIsRefusedWhileACatalogueHoldsTheIndex) {
  const FileTree before = files_under(catalogue.working_directory());
  LockingProcess index_lock(path("notes/KARVENT.KEY").string());
  const Ran ran = run("--prune-versions 0");
  EXPECT_EQ(ran.end.exit_status, 70);
  EXPECT_NE(ran.err.find("nothing was pruned"), std::string::npos) << ran.err;
  EXPECT_EQ(files_under(catalogue.working_directory()), before);
}

}  // namespace
}  // namespace karvent
