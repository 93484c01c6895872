// SPDX-License-Identifier: MIT
// A text kept by a failed store stays the only copy until it is stored: it
// is parked in the data directory's UNSTORED/, E offers it (and on Y goes on
// from the parked file instead of extracting over it), and C, M and K on
// that entry are refused; V and X, which change no text, go on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "entries/entry_commands.h"
#include "support/catalogue_fixture.h"
#include "support/same_index.h"

namespace karvent {
namespace {

using Commands = std::vector<std::string>;

const std::string kRefused = "   data/UNSTORED/12 is not stored yet; E 12 offers it. ENTER?";

// Entry 12 has a text; its first edit fails to store, so the typed text
// is parked as data/UNSTORED/12.
class KeptText : public CatalogueFixture {
 protected:
  KeptText() {
    put_all_inactive();
    put_record(12, 'Y', "Garden plan");
    shell.effect = [](const std::string& text) {
      if (text == "editor  12") write_file("12", read_file_or_empty("12") + "typed\n");
      if (text == "DEL  12") std::filesystem::remove("12");
    };
    shell.status = [this](const std::string& text) { return text == "zip -q data/KARDATA 12" && !store_works ? 1 : 0; };
    screen.type("12");
    screen.type("");  // the message line's ENTER
    edit_entry(program);
    shell.commands.clear();
    screen.clear();  // the command loop's redraw
  }
  static std::string read_file_or_empty(const std::string& name) {
    return std::filesystem::exists(name) ? read_file(name) : "";
  }

  bool store_works = false;
};

TEST_F(KeptText, TheNextEditGoesOnFromTheKeptFile) {
  ASSERT_EQ(read_file("data/UNSTORED/12"), "typed\n");
  ASSERT_FALSE(std::filesystem::exists("12"));
  store_works = true;
  screen.type("12");
  screen.type("Y");  // edit the text not yet stored
  edit_entry(program);
  EXPECT_EQ(shell.commands, (Commands{"editor  12", "zip -q data/KARDATA 12", "DEL  12", "DEL  12.*"}));
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_FALSE(std::filesystem::exists("data/UNSTORED/12"));
  EXPECT_FALSE(std::filesystem::exists("data/UNSTORED/12.record"));
  // Stored now: the next edit extracts the member as usual.
  screen.type("12");
  shell.commands.clear();
  edit_entry(program);
  EXPECT_EQ(shell.commands.front(), "unzip -o -qq data/KARDATA 12");
}

TEST_F(KeptText, AnEditThatFailsAgainKeepsItStill) {
  screen.type("12");
  screen.type("Y");
  screen.type("");
  edit_entry(program);
  EXPECT_EQ(shell.commands, (Commands{"editor  12", "zip -q data/KARDATA 12"}));
  EXPECT_EQ(read_file("data/UNSTORED/12"), "typed\ntyped\n");
  EXPECT_FALSE(std::filesystem::exists("data/UNSTORED/12.1"));
  EXPECT_FALSE(std::filesystem::exists("12"));
}

struct OtherCommand {
  const char* name;
  std::function<void(Program&)> command;
  std::vector<std::string> replies;
};

void PrintTo(const OtherCommand& c, std::ostream* out) { *out << c.name; }

class KeptTextInTheWay : public KeptText, public ::testing::WithParamInterface<OtherCommand> {};

TEST_P(KeptTextInTheWay, IsRefusedWithoutTouchingTheFile) {
  const std::string index_before = index_bytes();
  for (const std::string& reply : GetParam().replies) screen.type(reply);
  screen.type("");  // the message line's ENTER
  GetParam().command(program);
  EXPECT_TRUE(shell.commands.empty()) << shell.commands.front();
  EXPECT_EQ(screen.row_trimmed(21), kRefused);
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_EQ(read_file("data/UNSTORED/12"), "typed\n");
  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
}

INSTANTIATE_TEST_SUITE_P(Commands, KeptTextInTheWay,
                         ::testing::Values(OtherCommand{"Kill", kill_entry, {"12"}},
                                           OtherCommand{"CopyFrom", copy_entry, {"12", "40"}},
                                           OtherCommand{"MoveFrom", move_entry, {"12", "40"}}),
                         [](const ::testing::TestParamInfo<OtherCommand>& info) { return info.param.name; });

TEST_F(KeptText, ComesToAnEndWhenTheUserMovesTheFileAway) {
  std::filesystem::rename("data/UNSTORED/12", "saved-garden-plan.txt");
  screen.type("12");
  view_entry(program);
  EXPECT_EQ(shell.commands.front(), "unzip -o -qq data/KARDATA 12");
}

}  // namespace
}  // namespace karvent
