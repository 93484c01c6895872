// SPDX-License-Identifier: MIT
// R: the versions of an entry on the results screen of S, newest first and
// 14 a screen; the one picked parked as the entry's text not yet stored,
// the version left as it was; and E then storing it, the text it replaces
// kept in turn, for an entry in use and for a killed one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "entries/entry_commands.h"
#include "entries/parked_texts.h"
#include "entries/versions_folder.h"
#include "support/catalogue_fixture.h"
#include "support/zip_writer.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

class BringBack : public CatalogueFixture {
 protected:
  BringBack() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    put_all_inactive();
    put_record(12, 'Y', "Garden plan");
    write_file("data/KILL.FIL", "...\r\n");
    members = {{"12", "the garden now\n"}};
    write_zip("data/KARDATA.zip", members);
    keep(12, "20261219T080000Z", "first plan\tbeans\nmore\n");
    keep(12, "20261220T091500Z", std::string(60, 'x') + "\n");
    shell.effect = [this](const std::string& text) {
      std::istringstream in(text);
      std::vector<std::string> words;
      for (std::string word; in >> word;) words.push_back(word);
      if (words[0] == "unzip") {
        for (const MemberToWrite& member : members) {
          if (member.name == words.back()) write_file(member.name, member.bytes);
        }
      }
      if (words[0] == "zip") {
        std::erase_if(members, [&](const MemberToWrite& m) { return m.name == words.back(); });
        members.push_back({words.back(), read_file(words.back())});
        write_zip("data/KARDATA.zip", members);
      }
      if (words[0] == "DEL") fs::remove(words[1]);
    };
  }

  void keep(int n, const std::string& name, const std::string& text) {
    fs::create_directories("data/VERSIONS/" + std::to_string(n));
    write_file("data/VERSIONS/" + std::to_string(n) + "/" + name, text);
  }

  std::vector<MemberToWrite> members;
};

TEST_F(BringBack, ListsTheVersionsNewestFirstAndParksACopyOfTheOnePicked) {
  type({"12", "2", ""});
  bring_back_version(program);
  EXPECT_EQ(screen.row_trimmed(7), "   1  2026-12-20 09:15        61  " + std::string(43, 'x') + "...");
  EXPECT_EQ(screen.row_trimmed(8), "   2  2026-12-19 08:00        22  first plan beans");
  EXPECT_EQ(screen.row_trimmed(9), "");
  EXPECT_EQ(screen.row_trimmed(21), "Version 2 of 12 is parked; E 12 stores it. ENTER?");
  EXPECT_EQ(screen.text_at(23, 22, 23), "Version to bring back: ");
  const std::vector<ParkedText> parked = parked_texts_of("data/", 12);
  ASSERT_EQ(parked.size(), 1u);
  EXPECT_EQ(read_file(parked[0].path), "first plan\tbeans\nmore\n");
  ASSERT_TRUE(parked[0].record);
  EXPECT_EQ(parked[0].record->reason, ParkReason::kBroughtBack);
  EXPECT_EQ(versions_of(12).size(), 2u) << "the version itself went";
  EXPECT_TRUE(shell.commands.empty());
  EXPECT_EQ(screen.replies_left(), 0u);
}

// As F shows its lines: the text's own letters, a PC text read as code
// page 437, and no control reaching the terminal.
TEST_F(BringBack, ShowsTheFirstLineInItsOwnLetters) {
  keep(12, "20261221T100000Z", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe2\x80\xae\n");
  keep(12, "20261221T110000Z", "caf\x82 cr\x8ame\r\n");
  type({"12", ""});
  bring_back_version(program);
  EXPECT_EQ(screen.row_shown(7), "   1  2026-12-21 11:00        12  caf\xc3\xa9 cr\xc3\xa8me");
  EXPECT_EQ(screen.row_shown(8),
            "   2  2026-12-21 10:00        17  \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 ?");
}

// Enter brings none back; a reply that is not a listed K asks again.
TEST_F(BringBack, AsksAgainUntilAListedVersionOrEnter) {
  type({"12", "3", "x", "0", "1 2", ""});
  bring_back_version(program);
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_TRUE(parked_texts_of("data/", 12).empty());
  EXPECT_EQ(screen.row_trimmed(23), "                     Version to bring back:");
}

TEST_F(BringBack, AnEntryWithoutVersionsSaysSo) {
  type({"13", ""});
  bring_back_version(program);
  EXPECT_EQ(screen.row_trimmed(21), "   No version of 13 is kept. ENTER?");
  EXPECT_EQ(screen.replies_left(), 0u);
}

// Past 14 versions the screen waits as S's does, and the question comes
// under the last screen.
TEST_F(BringBack, PagesAfterFourteen) {
  for (int k = 10; k < 26; ++k) keep(12, "202612" + std::to_string(k) + "T000000Z", "v\n");
  type({"12", "", "8", ""});
  bring_back_version(program);
  EXPECT_EQ(screen.row_trimmed(7), "  15  2026-12-13 00:00         2  v");
  EXPECT_EQ(screen.row_trimmed(10), "  18  2026-12-10 00:00         2  v");
  EXPECT_EQ(screen.row_trimmed(11), "");
  EXPECT_EQ(screen.replies_left(), 0u);
  const std::vector<ParkedText> parked = parked_texts_of("data/", 12);
  ASSERT_EQ(parked.size(), 1u);
  EXPECT_EQ(read_file(parked[0].path), "first plan\tbeans\nmore\n");
}

// E offers the text brought back and stores it; what it replaced is kept.
TEST_F(BringBack, EStoresItAndKeepsWhatItReplaced) {
  type({"12", "2", ""});
  bring_back_version(program);
  type({"12", "Y"});
  edit_entry(program);
  EXPECT_EQ(screen.replies_left(), 0u);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].bytes, "first plan\tbeans\nmore\n");
  EXPECT_TRUE(parked_texts_of("data/", 12).empty());
  EXPECT_EQ(versions_of(12),
            (std::vector<std::string>{"first plan\tbeans\nmore\n", std::string(60, 'x') + "\n", "the garden now\n"}));
}

// A killed text comes back: E asks for the description, as for any entry
// not used.
TEST_F(BringBack, AKilledTextComesBack) {
  type({"12", "y"});
  kill_entry(program);
  ASSERT_EQ(record_bytes(12), record('N', "...... Not used"));
  type({"12", "1", ""});
  bring_back_version(program);
  type({"12", "Y", "Y", "Garden plan again"});
  edit_entry(program);
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_EQ(record_bytes(12), record('Y', "Garden plan again"));
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].bytes, "the garden now\n");
}

}  // namespace
}  // namespace karvent
