// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/cp437.h"
#include "screen/list_page.h"
#include "support/catalogue_fixture.h"

namespace karvent {
namespace {

// Draws the list page and the title row on a model screen and compares the text, cursor and
// colours found there. A page holds up to 36 entries in two columns of 18, on rows 3 to 20,
// starting at the first shown number. Expected rows come from list_row_text, whose format a
// separate test pins with literal texts, so the page tests show which entry stands where. Tests
// set the start number, data directory or colour mode in the shared program before they draw.
class ListPage : public CatalogueFixture {
 protected:
  void draw_from(int first) {
    program.first_shown_number = first;
    screen.clear();
    draw_list_page(program);
  }
  std::string inactive_row(int n) {
    return list_row_text(n, CatalogueFixture::record('N', "...... Not used").substr(1));
  }
};

TEST_F(ListPage, RowTextIsNumberInThreeTwoBlanksAndDescriptionInThirtyOne) {
  EXPECT_EQ(list_row_text(7, "...... Not used               "), "  7  ...... Not used                ");
  EXPECT_EQ(list_row_text(999, std::string(30, 'x')), "999  " + std::string(30, 'x') + " ");
  EXPECT_EQ(list_row_text(42, ""), " 42  " + std::string(31, ' '));
  // The number is not cut: 1000 takes four places, so the row is 4 + 2 + 31 = 37 characters, one
  // more than the usual 36. The 40 y's are cut to 31.
  EXPECT_EQ(list_row_text(1000, std::string(40, 'y')), "1000  " + std::string(31, 'y'));  // cut to the field
}

struct PageCase {
  int first;
  int left_last;   // last entry of the left column, 0 when none
  int right_last;  // last entry of the right column, 0 when none
};

void PrintTo(const PageCase& c, std::ostream* out) {
  *out << "from " << c.first << ": the left column to " << c.left_last << ", the right column to " << c.right_last;
}

class ListPageFrom : public ListPage, public ::testing::WithParamInterface<PageCase> {};

TEST_P(ListPageFrom, ShowsTheEntriesThatFitFromTheFirstShownNumber) {
  put_all_inactive();
  const PageCase page = GetParam();
  draw_from(page.first);
  for (int k = 0; k < 18; ++k) {
    const int left = page.first + k;
    const int right = page.first + 18 + k;
    // A last entry of 0 makes the whole column blank, as the numbers start at 1. From 990 the left
    // column ends at k = 9, row 12, and the right one would start at 1008.
    const std::string left_expected = left <= page.left_last ? inactive_row(left) : std::string(36, ' ');
    const std::string right_expected = right <= page.right_last ? inactive_row(right) : std::string(36, ' ');
    EXPECT_EQ(screen.text_at(3 + k, 2, 36), left_expected) << "row " << 3 + k;
    EXPECT_EQ(screen.text_at(3 + k, 44, 36), right_expected) << "row " << 3 + k;
    EXPECT_EQ(screen.text_at(3 + k, 38, 6), "      ");
  }
}

// 964 is the last start that fills both columns: 964 + 35 = 999. From 982 the left column alone
// reaches 999.
INSTANTIATE_TEST_SUITE_P(Pages, ListPageFrom,
                         ::testing::Values(PageCase{1, 18, 36}, PageCase{964, 981, 999}, PageCase{982, 999, 0},
                                           PageCase{990, 999, 0}, PageCase{999, 999, 0}));

TEST_F(ListPage, AnEmptyIndexShowsNumbersWithZeroBytesThatLookBlank) {
  draw_from(1);
  EXPECT_EQ(screen.text_at(3, 2, 36), "  1  " + std::string(30, '\0') + " ");
  // The zero bytes stay in the screen's text and become blanks only in this conversion, which
  // leaves 3 + 33 characters.
  EXPECT_EQ(cp437_to_screen(screen.text_at(3, 2, 36), true), "  1" + std::string(33, ' '));
}

TEST_F(ListPage, HeaderLine) {
  show_header_line(program);
  EXPECT_EQ(screen.row_text(1).substr(0, 27), " *** KARVENT  V2.5  *****  ");
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// The title row: the 28 characters of the title, then the current
// catalogue's name, right-aligned, in the 52 columns left.
struct TitleCase {
  const char* name;
  std::string data_directory;
  std::string shown;  // what stands at the end of the row
};

void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.name; }

class TitleLine : public ListPage, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleLine, NamesTheCurrentCatalogueAtTheEndOfRow1) {
  program.current_data_directory = GetParam().data_directory;
  screen.clear();
  show_title_line(program);
  const std::string& shown = GetParam().shown;
  // Must stop the test: 52 - shown.size() is unsigned, and a longer text would wrap it to a huge
  // count of blanks.
  ASSERT_LE(shown.size(), 52u);
  EXPECT_EQ(screen.row_text(1), std::string(kTitleLine) + std::string(52 - shown.size(), ' ') + shown);
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 1);
}

const std::string kLongDirectory = "/home/somebody/documents/catalogues/the-family/recipes-from-grandmother/";

// The name has 52 columns. 51 x's and a slash fill them; with one character more, the last 49 are
// kept behind three dots, 3 + 49 = 52.
INSTANTIATE_TEST_SUITE_P(
    Directories, TitleLine,
    ::testing::Values(TitleCase{"DataDirectory", "data/", "data/"}, TitleCase{"Absolute", "/srv/notes/", "/srv/notes/"},
                      TitleCase{"FillsTheRoomExactly", std::string(51, 'x') + "/", std::string(51, 'x') + "/"},
                      TitleCase{"OneTooLongKeepsItsEnd", "a" + std::string(51, 'x') + "/",
                                "..." + std::string(48, 'x') + "/"},
                      TitleCase{"LongPath", kLongDirectory, "..." + kLongDirectory.substr(kLongDirectory.size() - 49)},
                      TitleCase{"AccentsAsTheIndexHoldsThem", "r\x82sum\x82s/", "r\x82sum\x82s/"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty data directory text is the working directory, named as the
// shell names it: its last component.
TEST_F(ListPage, TheWorkingDirectoryIsNamedWhereTheDataDirectoryTextIsEmpty) {
  const std::filesystem::path where = dir.path() / "caf\xc3\xa9 notes";
  std::filesystem::create_directory(where);
  std::filesystem::current_path(where);
  program.current_data_directory = "";
  show_title_line(program);
  // The folder's UTF-8 name comes out in code page 437, its accented letter as the one byte 0x82,
  // so it is 10 characters long and starts at offset 70 of the 80.
  EXPECT_EQ(screen.row_text(1).substr(70), "caf\x82 notes");
}

TEST_F(ListPage, ColoursOnlyInColourMode) {
  put_all_inactive();
  draw_from(1);
  show_title_line(program);
  EXPECT_EQ(screen.colour_changes(), 0);
  program.colour_mode = true;
  draw_from(1);
  show_title_line(program);
  // This and the next check take the first and last cell of the page: row 3, column 2, and row 3 +
  // 17, column 44 + 35.
  EXPECT_EQ(screen.cell(3, 2).foreground, 3);
  EXPECT_EQ(screen.cell(20, 79).foreground, 3);
  EXPECT_EQ(screen.cell(1, 4).foreground, 6);
  EXPECT_EQ(screen.cell(1, 80).foreground, 6) << "the catalogue's name is not in the title's colour";
}

}  // namespace
}  // namespace karvent
