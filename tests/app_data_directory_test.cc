// SPDX-License-Identifier: MIT
// Data directory texts: a DOS path or one the shell would expand never
// becomes current, and one holding blanks or shell characters is one word of
// every command text that names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/data_directory.h"
#include "app/data_directory_switch.h"
#include "app/program_run.h"
#include "base/cp437.h"
#include "entries/shell_forms.h"
#include "support/catalogue_fixture.h"
#include "support/fatal_error_number.h"

namespace karvent {
namespace {

// Checks how a data directory text is classified, quoted and made current. The first tests call
// the two classifiers alone; the others go through switch_data_directory or enter_data_directory,
// with replies queued on the fixture's screen and the outcome read from the program's state.
// Quoting follows accepted paths into the command texts, RefusedDirectory the texts that are
// turned down. Directories count from 1 for the user and from 0 in program.data_directories, so
// the reply 2 picks element 1.
TEST(DataDirectoryText, DosPathsAreADriveLetterOrABackslash) {
  for (const char* dos : {"C:\\KARVENT\\", "c:", "B:", "C:NOTES\\", "a:b/", "\\KARVENT\\", "notes\\", "a\\b/"}) {
    EXPECT_TRUE(is_dos_path(dos)) << dos;
  }
  // A drive is exactly one letter before the colon, so 1:/ and ab:/ are ordinary Linux names.
  for (const char* linux_path : {"", "notes/", "/home/me/notes/", "my notes/", "1:/", "ab:/", "notes"}) {
    EXPECT_FALSE(is_dos_path(linux_path)) << linux_path;
  }
}

TEST(DataDirectoryText, TheShellWouldExpandDollarBackquoteAndQuote) {
  for (const char* expanded : {"$HOME/", "`id`/", "a\"b/", "${x}/"}) EXPECT_TRUE(holds_shell_expansion(expanded));
  // Double quotes take away the shell's meaning of a blank, a semicolon, an apostrophe or a
  // parenthesis, but not of the three characters above.
  for (const char* plain : {"my notes/", "a;b/", "it's/", "(x)/", "~/n/"}) EXPECT_FALSE(holds_shell_expansion(plain));
}

struct QuotingCase {
  // In code page 437 and with its closing slash, since file names are appended directly: notes/
  // gives notes/KARDATA.
  std::string directory;
  std::string extract;  // extract form of entry 12
  std::string blank;    // blank form of entry 12
  std::string test;     // the fatal error exit's index test
};

void PrintTo(const QuotingCase& c, std::ostream* out) { *out << c.directory; }

// WithParamInterface adds the parameter alone; TestWithParam would bring a second ::testing::Test
// beside the fixture's.
class Quoting : public CatalogueFixture, public ::testing::WithParamInterface<QuotingCase> {};

TEST_P(Quoting, APathIsOneWordOfEveryCommandText) {
  const QuotingCase& c = GetParam();
  // The disk has the UTF-8 name while the program keeps code page 437, so the conversion is needed
  // for the switch to find the directory.
  std::filesystem::create_directories(cp437_to_utf8(c.directory));
  program.data_directories[1] = c.directory;
  screen.type("2");
  switch_data_directory(program);
  // The texts below are built from the current directory; if the switch failed, their differences
  // would only hide the cause.
  ASSERT_EQ(program.current_data_directory, c.directory);
  EXPECT_EQ(extract_form(program, 12), c.extract);
  // Cutting the 13 characters of "unzip -o -qq " leaves the archive and the entry, so notes/ must
  // give "zip -q notes/KARDATA 12".
  EXPECT_EQ(store_form(program, 12), "zip -q " + c.extract.substr(13));
  EXPECT_EQ(blank_form(program, 12), c.blank);
  EXPECT_EQ(index_existence_test(program.index_path()), c.test);
}

INSTANTIATE_TEST_SUITE_P(
    Directories, Quoting,
    ::testing::Values(
        QuotingCase{"notes/", "unzip -o -qq notes/KARDATA 12", "COPY notes/KILL.FIL  12",
                    "IF NOT EXIST notes/KARVENT.KEY ECHO notes/KARVENT.KEY .......WAS NOT FOUND"},
        QuotingCase{"my notes/", "unzip -o -qq \"my notes/KARDATA\" 12", "COPY \"my notes/KILL.FIL\"  12",
                    "IF NOT EXIST \"my notes/KARVENT.KEY\" ECHO my notes/KARVENT.KEY .......WAS NOT FOUND"},
        QuotingCase{"a;b/", "unzip -o -qq \"a;b/KARDATA\" 12", "COPY \"a;b/KILL.FIL\"  12",
                    "IF NOT EXIST \"a;b/KARVENT.KEY\" ECHO a;b/KARVENT.KEY .......WAS NOT FOUND"},
        QuotingCase{"it's (old)/", "unzip -o -qq \"it's (old)/KARDATA\" 12", "COPY \"it's (old)/KILL.FIL\"  12",
                    "IF NOT EXIST \"it's (old)/KARVENT.KEY\" ECHO it's (old)/KARVENT.KEY .......WAS NOT FOUND"},
        QuotingCase{"caf\x82/", "unzip -o -qq caf\x82/KARDATA 12", "COPY caf\x82/KILL.FIL  12",
                    "IF NOT EXIST caf\x82/KARVENT.KEY ECHO caf\x82/KARVENT.KEY .......WAS NOT FOUND"}));

class RefusedDirectory : public CatalogueFixture {};

TEST_F(RefusedDirectory, DirToATextTheShellWouldExpandSaysSoAndStays) {
  for (const char* expanded : {"$(touch PWNED)/", "`touch PWNED`/", "a\"b/"}) {
    // The directory exists, so its absence cannot be what causes the refusal.
    std::filesystem::create_directories(expanded);
    program.data_directories[2] = expanded;
    screen.type("3");
    screen.type("");  // the message line's ENTER
    switch_data_directory(program);
    EXPECT_EQ(screen.row_trimmed(21), "   Data directory 3 (line 9) holds $, ` or \": not used. ENTER?") << expanded;
    // Path, archive and open index must all still belong to the old directory; a mixture would
    // pair one directory's index with another's archive.
    EXPECT_EQ(program.current_data_directory, "data/");
    EXPECT_EQ(program.data_archive_path, "data/KARDATA");
    EXPECT_TRUE(program.index.is_file("data/KARVENT.KEY"));
    EXPECT_EQ(screen.replies_left(), 0u);
  }
  // Had a shell expanded either touch text, this file would be here.
  EXPECT_FALSE(std::filesystem::exists("PWNED"));
}

TEST_F(RefusedDirectory, ADosPathEndsWith76AndCreatesNothing) {
  program.data_directories[2] = "C:\\KARVENT\\";
  screen.type("3");
  EXPECT_EQ(fatal_error_number([&] { switch_data_directory(program); }), 76);
  // Linux takes a backslash as an ordinary character, so a stray create would leave a file with
  // this whole name in the working directory.
  EXPECT_FALSE(std::filesystem::exists("C:\\KARVENT\\KARVENT.KEY"));
  EXPECT_EQ(program.index_path(), "C:\\KARVENT\\KARVENT.KEY");  // the exit's test names the chosen line
}

TEST_F(RefusedDirectory, AtStartUpATextTheShellWouldExpandIs64) {
  program.data_directories[0] = "$HOME/";
  // Clears the fixture's data/ to stand for a program that has no directory yet. With none to stay
  // in, the refusal is a fatal error here instead of a message.
  program.current_data_directory.clear();
  EXPECT_EQ(fatal_error_number([&] { enter_data_directory(program, 1); }), 64);
  EXPECT_EQ(program.current_data_directory, "");
}

}  // namespace
}  // namespace karvent
