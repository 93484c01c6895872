// SPDX-License-Identifier: MIT
// The catalogue meeting damaged or hostile files: configuration files and
// index files of every awkward shape. Each either gives its error number or
// works, and nothing the catalogue does not own is lost or cut short.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "catalogue/config_file.h"
#include "catalogue/program.h"
#include "app/program_run.h"
#include "base/fatal_error.h"
#include "entries/entry_commands.h"
#include "entries/initialise_index.h"
#include "support/catalogue_fixture.h"
#include "support/fatal_error_number.h"
#include "support/recording_shell_runner.h"
#include "support/same_index.h"
#include "support/screen_model.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

using namespace std::string_literals;

constexpr size_t kMebibyte = 1024 * 1024;
const std::string kIndexTest = "IF NOT EXIST data/KARVENT.KEY ECHO data/KARVENT.KEY .......WAS NOT FOUND";

std::string record_of(char status, const std::string& description) {
  std::string bytes(1, status);
  bytes += description;
  bytes.resize(kRecordSize, ' ');
  return bytes;
}

const std::string kNotUsedRecord = record_of('N', std::string(kNotUsedDescription));

// Bytes of every value, the same on every run. Each chunk holds a 0xFF,
// which no UTF-8 text holds, so the reader keeps it as code page 437.
std::string noise(size_t size, bool with_carriage_returns, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes;
  while (bytes.size() < size) {
    const char c = static_cast<char>(byte(generator));
    if (c != '\r' || with_carriage_returns) bytes += c;
  }
  if (!bytes.empty()) bytes[0] = '\xff';
  return bytes;
}

std::string without_nul(std::string text) {
  std::erase(text, '\0');
  return text;
}

std::string joined_with_crlf(const ConfigLines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

const ConfigLines kUsualLines = {"editor", "viewer", "unzip -o -qq", "zip -q", "", "", "data/", "two/", "", "", ""};

// ---- The configuration file -----------------------------------------------

// A start-up in a temporary working directory holding "data/", with replies
// typed from a script; the run stops at the end of the script.
class StartUp : public ::testing::Test {
 protected:
  StartUp() {
    dir.enter();
    std::filesystem::create_directory("data");
  }
  // The error number start-up ends with, 0 when it reached the end of the replies.
  int start(std::initializer_list<const char*> replies = {}) {
    for (const char* reply : replies) screen.type(reply);
    return fatal_error_number([&] {
      try {
        run_program(program);
      } catch (const EndOfInput&) {
      }
    });
  }

  TempDir dir;
  ScreenModel screen;
  RecordingShellRunner shell;
  Program program{screen, shell};
};

struct ConfigCase {
  std::string name;
  std::function<void()> make_file;  // writes KARVENT.CFG, or something in its place
  int error;                        // 0: start-up asks for the colour mode
  std::optional<ConfigLines> lines;  // the lines as read, when start-up goes on
};

void PrintTo(const ConfigCase& config, std::ostream* out) { *out << config.name; }

ConfigCase with_lines(std::string name, const std::string& bytes, const ConfigLines& lines) {
  return {std::move(name), [bytes] { write_file("KARVENT.CFG", bytes); }, 0, lines};
}
ConfigCase failing(std::string name, const std::string& bytes, int error) {
  return {std::move(name), [bytes] { write_file("KARVENT.CFG", bytes); }, error, std::nullopt};
}

std::vector<ConfigCase> config_cases() {
  std::vector<ConfigCase> cases;
  std::string ten_lines;
  for (int k = 1; k <= 10; ++k) ten_lines += kUsualLines[k - 1] + "\r\n";
  cases.push_back(failing("Empty", "", 62));
  cases.push_back(failing("TenLines", ten_lines, 62));
  std::string line_feeds_only;
  for (const std::string& line : kUsualLines) line_feeds_only += line + "\n";
  cases.push_back(failing("LineFeedsOnly", line_feeds_only, 62));
  cases.push_back(failing("OnlyNulBytes", std::string(4096, '\0'), 62));
  cases.push_back(failing("BinaryNoiseWithoutCarriageReturns", noise(64 * 1024, false, 1), 62));
  cases.push_back({"ADirectory", [] { std::filesystem::create_directory("KARVENT.CFG"); }, 75, std::nullopt});

  // A NUL kept in the data directory would cut the index path short.
  cases.push_back(with_lines("NulBytesInTheLines",
                             "ed\0itor\r\nviewer\r\n\0\r\nzip -q\r\n\r\n\r\nda\0ta/\r\ntwo/\r\n\r\n\r\n\0"s,
                             {"editor", "viewer", "", "zip -q", "", "", "data/", "two/", "", "", ""}));

  // A line up to the bound is kept whole; one past it is no configuration.
  ConfigLines long_editor = kUsualLines;
  long_editor[0] = std::string(kLongestConfigLine, 'e');
  cases.push_back(with_lines("ALineOfTheLongestLength", joined_with_crlf(long_editor), long_editor));
  long_editor[0] += 'e';
  cases.push_back(failing("ALineOneLonger", joined_with_crlf(long_editor), 14));
  long_editor[0] = std::string(kMebibyte, 'e');
  cases.push_back(failing("AMebibyteLine", joined_with_crlf(long_editor), 14));
  cases.push_back(failing("NulBytesWithoutEnd", std::string(kMebibyte, '\0'), 14));

  ConfigLines noisy = kUsualLines;
  for (int k = 0; k < kConfigLineCount; ++k) {
    if (k != 6) noisy[k] = noise(40, false, 10 + k);
  }
  std::string noisy_bytes;
  for (const std::string& line : noisy) noisy_bytes += line + "\r";
  for (std::string& line : noisy) line = without_nul(line);
  cases.push_back(with_lines("BinaryNoiseInElevenLines", noisy_bytes, noisy));
  ConfigLines noisy_directory = kUsualLines;
  // A directory that is not there; none of the characters that would make it
  // a DOS path or one the shell expands.
  std::string noisy_name = noise(40, false, 30);
  std::erase_if(noisy_name, [](char c) { return c == '\\' || c == '$' || c == '`' || c == '"' || c == '\0'; });
  noisy_directory[6] = "x" + noisy_name + "/";
  cases.push_back(failing("BinaryNoiseAsTheDataDirectory", joined_with_crlf(noisy_directory), 76));
  return cases;
}

class DamagedConfigFile : public StartUp, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(DamagedConfigFile, GivesItsErrorNumberOrStartsWithTheLinesAsRead) {
  const ConfigCase& config = GetParam();
  config.make_file();
  EXPECT_EQ(start(), config.error);
  if (config.error != 0) return;
  EXPECT_EQ(screen.row_text(21).substr(0, 26), "      COLOR MONITOR? Y/N ?");
  ASSERT_TRUE(config.lines.has_value());
  for (int k = 0; k < kConfigLineCount; ++k) {
    EXPECT_EQ(program.config_lines[k], (*config.lines)[k]) << "line " << k + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedConfigFile, ::testing::ValuesIn(config_cases()),
                         [](const ::testing::TestParamInfo<ConfigCase>& info) { return info.param.name; });

// A data directory too long for any path: the fatal error exit leaves out
// the index existence test rather than hand the interpreter a text it
// cannot take.
TEST_F(StartUp, ADataDirectoryTooLongForAPathEndsWithoutTheIndexTest) {
  ConfigLines lines = kUsualLines;
  lines[6] = std::string(5000, 'd') + "/";
  write_file("KARVENT.CFG", joined_with_crlf(lines));
  EXPECT_EQ(fatal_error_exit(program, FatalError(start())), 64);
  EXPECT_EQ(screen.row_trimmed(5), "The program got an error code of:  64");
  EXPECT_TRUE(shell.commands.empty());
}

// ---- Where the index file should be ---------------------------------------

struct PlaceCase {
  std::string name;
  std::function<void()> spoil;
  int error;
};

void PrintTo(const PlaceCase& place, std::ostream* out) { *out << place.name; }

class SpoiltIndexPlace : public StartUp, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(SpoiltIndexPlace, EndsInTheFatalErrorExitNamingTheIndexPath) {
  write_file("KARVENT.CFG", joined_with_crlf(kUsualLines));
  GetParam().spoil();
  const int error = start();
  EXPECT_EQ(error, GetParam().error);
  fatal_error_exit(program, FatalError(error));
  EXPECT_EQ(screen.row_trimmed(5), "The program got an error code of:  " + std::to_string(GetParam().error));
  EXPECT_EQ(shell.commands, std::vector<std::string>{kIndexTest});
}

INSTANTIATE_TEST_SUITE_P(
    Places, SpoiltIndexPlace,
    ::testing::Values(PlaceCase{"IndexIsADirectory", [] { std::filesystem::create_directory("data/KARVENT.KEY"); }, 75},
                      PlaceCase{"DataDirectoryIsAPlainFile",
                                [] {
                                  std::filesystem::remove("data");
                                  write_file("data", "not a directory");
                                },
                                76}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// A read-only index file shows its records; SET writes its kill file, then
// ends with 75 at the first record and leaves the index as it was. Run as
// a user, so that the permissions bind also when the tests run as root.
TEST_F(StartUp, AReadOnlyIndexShowsItsRecordsAndSetEndsWith75) {
  write_file("KARVENT.CFG", joined_with_crlf(kUsualLines));
  const std::string index = record_of('Y', "Read only") + kNotUsedRecord;
  write_file("data/KARVENT.KEY", index);
  chmod("data/KARVENT.KEY", 0444);
  chmod("data", 0777);
  chmod(dir.path().c_str(), 0755);
  const auto as_a_user = [&] {
    if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(2);
    if (start({"n"}) != 0 || screen.text_at(3, 1, 37) != "   1  Read only                      ") std::_Exit(3);
    ScreenModel second_screen;
    Program second{second_screen, shell};
    for (const char* reply : {"n", "set", "y", "y"}) second_screen.type(reply);
    std::_Exit(fatal_error_number([&] { run_program(second); }));
  };
  EXPECT_EXIT(as_a_user(), ::testing::ExitedWithCode(75), "");
  EXPECT_PRED_FORMAT2(SameIndex, index, read_file("data/KARVENT.KEY"));
  EXPECT_EQ(read_file("data/KILL.FIL"), "...\r\n");
}

// ---- A disk that takes only part of a record --------------------------------

// A file size limit cuts a write short exactly as a full disk does. The
// record that got only part of its bytes must not stay as a torn end.
TEST(IndexFileOnAFullDisk, AShortWriteFailsWith61AndLeavesNoPieceOfItsRecord) {
  TempDir dir;
  const std::string path = (dir.path() / "KARVENT.KEY").string();
  const auto with_room_for_100_bytes = [&] {
    std::signal(SIGXFSZ, SIG_IGN);  // the write then comes back short instead
    const rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
    IndexFile index;
    index.open(path);
    std::_Exit(fatal_error_number([&] {
      for (int n = 1; n <= 4; ++n) index.write_record(n, IndexRecord::not_used());  // record 4 would end at byte 124
    }));
  };
  EXPECT_EXIT(with_room_for_100_bytes(), ::testing::ExitedWithCode(61), "");
  EXPECT_PRED_FORMAT2(SameIndex, kNotUsedRecord + kNotUsedRecord + kNotUsedRecord, read_file(path));
}

// ---- Index files of awkward lengths ---------------------------------------

struct IndexLengthCase {
  std::string name;
  size_t length;
  std::string entry_1;  // the descriptions the main screen shows
  std::string entry_2;
};

void PrintTo(const IndexLengthCase& index, std::ostream* out) { *out << index.name; }

// Records "Y" + "Entry n" for all 999 entries and a tail of five bytes,
// cut to the length of the case.
std::string index_of_length(size_t length) {
  std::string bytes;
  for (int n = 1; n <= kCapacity; ++n) bytes += record_of('Y', "Entry " + std::to_string(n));
  bytes += "tail!";
  bytes.resize(length);
  return bytes;
}

// What the file holds after record n is written over it: the file grows
// with zero bytes where it ended before the record.
std::string with_record(std::string bytes, int n, const std::string& record) {
  const size_t offset = static_cast<size_t>(n - 1) * kRecordSize;
  if (bytes.size() < offset + kRecordSize) bytes.resize(offset + kRecordSize, '\0');
  bytes.replace(offset, kRecordSize, record);
  return bytes;
}

class IndexLength : public CatalogueFixture, public ::testing::WithParamInterface<IndexLengthCase> {};

TEST_P(IndexLength, ShowsWhatTheFileHoldsAndKeepsEveryByteItDoesNotWrite) {
  const IndexLengthCase& index = GetParam();
  std::string expected = index_of_length(index.length);
  write_file(index_path(), expected);

  draw_main_screen(program);
  EXPECT_EQ(screen.text_at(3, 1, 37), "   1  " + index.entry_1 + " ");
  EXPECT_EQ(screen.text_at(4, 1, 37), "   2  " + index.entry_2 + " ");
  EXPECT_PRED_FORMAT2(SameIndex, expected, index_bytes()) << "drawing the page changed the file";

  // An unwritten or partly written record is no "N": K takes it for active.
  for (int n : {1, 999}) {
    SCOPED_TRACE("K " + std::to_string(n));
    screen.type(std::to_string(n));
    screen.type("y");
    kill_entry(program);
    expected = with_record(expected, n, kNotUsedRecord);
    EXPECT_PRED_FORMAT2(SameIndex, expected, index_bytes());
  }

  screen.type("y");
  screen.type("y");
  initialise_index(program);
  std::string initialised;
  for (int n = 1; n <= kCapacity; ++n) initialised += kNotUsedRecord;
  EXPECT_PRED_FORMAT2(SameIndex, initialised + expected.substr(initialised.size()), index_bytes());
}

const std::string kEntry1 = "Entry 1" + std::string(23, ' ');
const std::string kEntry2 = "Entry 2" + std::string(23, ' ');
const std::string kZeroDescription(30, '\0');

INSTANTIATE_TEST_SUITE_P(
    Lengths, IndexLength,
    ::testing::Values(IndexLengthCase{"Empty", 0, kZeroDescription, kZeroDescription},
                      IndexLengthCase{"OneByteShortOfARecord", 30, kEntry1.substr(0, 29) + '\0', kZeroDescription},
                      IndexLengthCase{"OneRecord", 31, kEntry1, kZeroDescription},
                      IndexLengthCase{"OneRecordAndAByte", 32, kEntry1, kZeroDescription},
                      IndexLengthCase{"AllRecordsAndFiveBytesMore", 999 * 31 + 5, kEntry1, kEntry2}),
    [](const ::testing::TestParamInfo<IndexLengthCase>& info) { return info.param.name; });

}  // namespace
}  // namespace karvent
