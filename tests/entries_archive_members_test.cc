// SPDX-License-Identifier: MIT
// What the entry commands ask the archive itself: an extract that warns
// (status 1) but made the working copy worked; a name the archive holds
// twice stops every command that would store under it (after E's question
// about a parked text, so that D stays reachable), while V goes on; the
// archive's directory read in place, the last member of a name being the
// one the extract gives and a link no text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "entries/entry_commands.h"
#include "entries/parked_texts.h"
#include "search/archive_members.h"
#include "search/text_archive.h"
#include "support/catalogue_fixture.h"
#include "support/same_index.h"
#include "support/zip_writer.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;
using Commands = std::vector<std::string>;

const std::string kExtract12 = "unzip -o -qq data/KARDATA 12";
const std::string kWarned = "   The extract of 12 warned (status 1); 12 is edited as it came. ENTER?";

class ArchiveMembersTest : public CatalogueFixture {
 protected:
  ArchiveMembersTest() {
    put_all_inactive();
    put_record(12, 'Y', "Garden plan");
  }
};

// unzip ends with 1 for a warning (a member stored with a timestamp it
// does not like, say) and still extracts: V shows the text, E edits it and
// says so, once per run and entry.
TEST_F(ArchiveMembersTest, AnExtractThatWarnsButMadeTheCopyWorked) {
  shell.status = [](const std::string& text) { return text == kExtract12 ? 1 : 0; };
  shell.effect = [](const std::string& text) {
    if (text == kExtract12) write_file("12", "the stored text\n");
    if (text == "DEL  12") fs::remove("12");
  };
  screen.type("12");
  view_entry(program);
  EXPECT_EQ(shell.commands, (Commands{kExtract12, "viewer  12", "DEL  12"}));

  for (int run = 0; run < 2; ++run) {
    shell.commands.clear();
    screen.clear();
    screen.type("12");
    if (run == 0) screen.type("");  // the warning's Enter, the first time only
    edit_entry(program);
    EXPECT_EQ(shell.commands, (Commands{kExtract12, "editor  12", "zip -q data/KARDATA 12", "DEL  12", "DEL  12.*"}));
    EXPECT_EQ(screen.replies_left(), 0u);
  }
  // Status 1 that made nothing is a failure like any other.
  shell.effect = {};
  shell.commands.clear();
  screen.type("12");
  screen.type("");
  view_entry(program);
  EXPECT_EQ(shell.commands, (Commands{kExtract12}));
  EXPECT_EQ(screen.row_trimmed(21), "   Extracting 12 from the archive failed. ENTER?");
}

TEST_F(ArchiveMembersTest, TheWarningFitsTheMessageLine) { EXPECT_LE(kWarned.size() + 1, 80u); }

struct DuplicateCase {
  const char* name;
  std::function<void(Program&)> command;
  std::vector<std::string> replies;
  int twice;  // the entry whose name the archive holds twice
};

void PrintTo(const DuplicateCase& c, std::ostream* out) { *out << c.name; }

class DuplicatedMember : public ArchiveMembersTest, public ::testing::WithParamInterface<DuplicateCase> {};

// A store replaces the first member of the name, the extract gives the
// last: whatever was stored would not be what is shown next.
TEST_P(DuplicatedMember, StopsACommandThatWouldStoreUnderTheName) {
  const std::string twice = std::to_string(GetParam().twice);
  write_zip("data/KARDATA.zip", {{twice, "first\n"}, {"16", "sixteen\n"}, {twice, "last\n"}});
  const std::string index_before = index_bytes();
  for (const std::string& reply : GetParam().replies) screen.type(reply);
  screen.type("");
  GetParam().command(program);
  EXPECT_TRUE(shell.commands.empty()) << ::testing::PrintToString(shell.commands);
  EXPECT_EQ(screen.row_trimmed(21),
            "   data/KARDATA.zip holds " + twice + " twice; the README says what to do. ENTER?");
  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
}

INSTANTIATE_TEST_SUITE_P(Commands, DuplicatedMember,
                         ::testing::Values(DuplicateCase{"Edit", edit_entry, {"12"}, 12},
                                           DuplicateCase{"CopyFrom", copy_entry, {"12", "40"}, 12},
                                           DuplicateCase{"CopyTo", copy_entry, {"12", "40"}, 40},
                                           DuplicateCase{"MoveFrom", move_entry, {"12", "40"}, 12},
                                           DuplicateCase{"Kill", kill_entry, {"12"}, 12},
                                           DuplicateCase{"ImportInto", import_file, {"in.txt", "30"}, 30}),
                         [](const ::testing::TestParamInfo<DuplicateCase>& info) { return info.param.name; });

TEST_F(ArchiveMembersTest, AParkedTextCanStillBeDroppedBeforeTheRefusal) {
  write_zip("data/KARDATA.zip", {{"12", "first\n"}, {"12", "last\n"}});
  write_file("waiting", "typed\n");
  park_file("data/", "waiting", {12, ParkReason::kFailedStore, time_now(), {}});
  screen.type("12");
  screen.type("D");
  screen.type("");
  edit_entry(program);
  EXPECT_TRUE(parked_texts_of("data/", 12).empty());
  EXPECT_TRUE(fs::exists("data/VERSIONS/12"));
  EXPECT_TRUE(shell.commands.empty());
}

TEST_F(ArchiveMembersTest, ViewGoesOnAndShowsWhatTheExtractGives) {
  write_zip("data/KARDATA.zip", {{"12", "first\n"}, {"12", "last\n"}});
  screen.type("12");
  view_entry(program);
  EXPECT_EQ(shell.commands, (Commands{kExtract12, "viewer  12", "DEL  12"}));
}

TEST(ArchiveDirectory, NamesTheLastOfANameAndTellsALinkFromAText) {
  TempDir dir;
  dir.enter();
  fs::create_directory("data");
  EXPECT_TRUE(ArchiveMembers::of("data/")) << "no archive yet holds nothing, and says so";
  EXPECT_EQ(archive_holding("data/", 12), Holding::kHoldsNot);
  write_zip("data/KARDATA.zip", {{"12", "first\n"}, {"12", "last\n"}, {"013", "not an entry's\n"}, {"7", "seven\n"}});
  const std::optional<ArchiveMembers> members = ArchiveMembers::of("data/");
  ASSERT_TRUE(members);
  EXPECT_EQ(members->member(12)->copies, 2);
  EXPECT_EQ(members->member(12)->sum, text_sum("last\n"));
  EXPECT_EQ(members->member(7)->copies, 1);
  EXPECT_FALSE(members->member(13));
  TextArchive archive;
  ASSERT_EQ(archive.open("data/KARDATA.zip"), std::nullopt);
  std::string text;
  ASSERT_TRUE(archive.copy_text(12, [&text](std::string_view piece) { text += piece; }));
  EXPECT_EQ(text, "last\n");
  // Another archiver's archive cannot be read in place: nothing is assumed.
  fs::remove("data/KARDATA.zip");
  write_file("data/KARDATA.arj", "\x60\xea not a zip");
  EXPECT_FALSE(ArchiveMembers::of("data/"));
  EXPECT_EQ(archive_holding("data/", 12), Holding::kCannotTell);
}

// Reading an archive names the time zone for libzip's dates only while it
// reads: the editor and the archiver started after it get the environment
// the catalogue was given, TZ unset or set as it was.
TEST_F(ArchiveMembersTest, ReadingAnArchiveLeavesTzAsItWas) {
  write_zip("data/KARDATA.zip", {{"12", "garden\n"}, {"13", "beans\n"}});
  const char* given = std::getenv("TZ");
  const std::optional<std::string> kept_tz = given ? std::optional<std::string>(given) : std::nullopt;
  for (const std::optional<std::string>& tz : {std::optional<std::string>(), std::optional<std::string>("UTC")}) {
    if (tz) {
      ::setenv("TZ", tz->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    TextArchive archive;
    ASSERT_FALSE(archive.open("data/KARDATA.zip"));
    std::string texts;
    std::vector<SkippedText> skipped;
    archive.read_texts([](int) { return true; }, [&](int, std::string_view text) { texts += text; }, skipped);
    EXPECT_EQ(texts, "garden\nbeans\n");
    const char* after = std::getenv("TZ");
    EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, tz);
  }
  if (kept_tz) {
    ::setenv("TZ", kept_tz->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
}

}  // namespace
}  // namespace karvent
