// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>

#include "app/data_directory_switch.h"
#include "app/help_screen.h"
#include "base/fatal_error.h"
#include "support/catalogue_fixture.h"
#include "support/fatal_error_number.h"

namespace karvent {
namespace {

// Runs the help screen and the data directory switch on a prepared catalogue and compares the
// result with exact rows, colours and program state. Replies are queued on the screen model before
// the call, since the called function reads them while it runs. The help tests look at layout and
// at which replies are accepted. The directory tests choose from five configured entries and then
// check the current directory, the paths derived from it and the index that was reopened.
class Help : public CatalogueFixture {};

TEST_F(Help, ListsEveryCommandAndWaitsForEnter) {
  program.colour_mode = true;
  screen.type("anything");
  show_help(program);
  EXPECT_EQ(screen.row_trimmed(1), "    * * * * * * * * *   HELP SCREEN   * * * * * * * * * *");
  EXPECT_EQ(screen.row_trimmed(2), "");
  EXPECT_EQ(screen.row_trimmed(3), "  D .......   Move 'down' one display screen");
  // Compared untrimmed, so that the blanks after the text count as part of the row.
  EXPECT_EQ(screen.row_text(7).substr(0, 59), "  V .......   View a file  (No updates are saved)          ");
  EXPECT_EQ(screen.row_trimmed(16), "  DIR......   Optional..change to additional data subdirectories");
  EXPECT_EQ(screen.row_trimmed(21), "  Q .......   Quit the program");
  EXPECT_EQ(screen.row_trimmed(23), "                        HIT Enter to continue ? anything");
  // Rows and columns count from 1: four blanks put the first star of row 1 in column 5, and two
  // put the D of row 3 in column 3.
  EXPECT_EQ(screen.cell(1, 5).foreground, 2);
  EXPECT_EQ(screen.cell(3, 3).foreground, 3);
  EXPECT_EQ(screen.cell(23, 25).foreground, 14);
}

TEST_F(Help, AsksAgainOnlyForAReplyWithAComma) {
  screen.type("a,b");
  screen.type("");
  show_help(program);
  // Both replies must be used up: accepting "a,b" would leave one over, and refusing the empty
  // reply would call for a third.
  EXPECT_EQ(screen.replies_left(), 0u);
  EXPECT_EQ(screen.colour_changes(), 0);
}

// Of the five entries, "two/" is created here, the third is empty, and "four/" and "five/" do not
// exist on disk, which gives the tests below a good, an empty and a missing choice.
class DataDirectories : public CatalogueFixture {
 protected:
  DataDirectories() {
    program.data_directories = {"data/", "two/", "", "four/", "five/"};
    std::filesystem::create_directory("two");
  }
};

TEST_F(DataDirectories, ShowsTheFiveDirectoriesAndTheQuestion) {
  screen.type("q");
  switch_data_directory(program);
  EXPECT_EQ(screen.row_trimmed(4), "      Use this command to change to another karvent datafile");
  EXPECT_EQ(screen.row_trimmed(5), " located in another subdirectory.");
  EXPECT_EQ(screen.row_trimmed(6), "    If this is the first time to use the new directory... COPY");
  EXPECT_EQ(screen.row_text(7).substr(0, 64), " the karvent.key file into the new directory.  Then after this  ");
  EXPECT_EQ(screen.row_trimmed(8), " use the SET command to initialize the file description");
  EXPECT_EQ(screen.row_trimmed(9), " information:      Otherwise you will get a program abort");
  EXPECT_EQ(screen.row_trimmed(12), "   The available subdirectories are:");
  EXPECT_EQ(screen.row_trimmed(14), " 1.......... data/");
  EXPECT_EQ(screen.row_trimmed(15), " 2.......... two/");
  EXPECT_EQ(screen.row_text(16).substr(0, 14), " 3..........  ");
  EXPECT_EQ(screen.row_trimmed(18), " 5.......... five/");
  EXPECT_EQ(screen.row_trimmed(23), "Enter the number of the desired directory: OR (Q) to quit ? q");
  EXPECT_EQ(program.current_data_directory, "data/");
}

// A directory too long for its row is cut at the row's end, so that the
// next directory keeps its own row.
TEST_F(DataDirectories, ALongDirectoryIsCutAtTheRowsEnd) {
  program.data_directories[1] = std::string(100, 't') + "/";
  screen.type("q");
  switch_data_directory(program);
  // The label takes 13 columns, so 67 of the directory's 101 characters are shown.
  EXPECT_EQ(screen.row_text(15), (" 2.......... " + program.data_directories[1]).substr(0, 80));
  EXPECT_EQ(screen.row_text(16).substr(0, 14), " 3..........  ");
  EXPECT_EQ(screen.row_trimmed(17), " 4.......... four/");
}

TEST_F(DataDirectories, OtherRepliesChangeNothing) {
  // "0" and "6" lie just outside the range 1 to 5, while "03" and "1x" would pass if the reply
  // were read as a number rather than matched as text.
  for (const char* reply : {"q", "Q", "", "0", "6", "03", "1x", "two"}) {
    screen.type(reply);
    switch_data_directory(program);
    EXPECT_EQ(program.current_data_directory, "data/") << reply;
    EXPECT_EQ(program.data_archive_path, "data/KARDATA") << reply;
  }
}

TEST_F(DataDirectories, SwitchingReopensTheIndexThereAndKeepsTheFirstShownNumber) {
  program.first_shown_number = 500;
  // Written before the switch, so that reading this description back as record 1 proves the index
  // in two/ is the one now open.
  write_file("two/KARVENT.KEY", CatalogueFixture::record('Y', "In two"));
  screen.type(" 2 ");
  switch_data_directory(program);
  EXPECT_EQ(program.current_data_directory, "two/");
  EXPECT_EQ(program.data_archive_path, "two/KARDATA");
  EXPECT_EQ(program.index.read_record(1).description().substr(0, 6), "In two");
  EXPECT_EQ(program.first_shown_number, 500);
}

TEST_F(DataDirectories, AnEmptyDirectoryLineMeansTheWorkingDirectory) {
  screen.type("3");
  switch_data_directory(program);
  // The directory is simply put in front of the file name, so an empty one gives a path without a
  // slash.
  EXPECT_EQ(program.data_archive_path, "KARDATA");
  EXPECT_TRUE(std::filesystem::exists("KARVENT.KEY"));
}

TEST_F(DataDirectories, AMissingDirectoryEndsWith76AfterTheSwitch) {
  screen.type("4");
  EXPECT_EQ(fatal_error_number([&] { switch_data_directory(program); }), 76);
  // The current directory has already changed when opening the index fails, and it is not put
  // back.
  EXPECT_EQ(program.index_path(), "four/KARVENT.KEY");  // the fatal error exit names it
}

}  // namespace
}  // namespace karvent
