// SPDX-License-Identifier: MIT
// The entry commands against the real interpreter, zip and unzip and a
// scripted editor: what ends up in the data archive is read back with unzip
// and compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "app/data_directory_switch.h"
#include "catalogue/program.h"
#include "catalogue/shell_runner.h"
#include "entries/entry_commands.h"
#include "entries/initialise_index.h"
#include "support/same_index.h"
#include "support/screen_model.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

using namespace std::string_literals;
using Names = std::set<std::string>;

// Appends a line to the working copy and leaves a backup beside it, as many
// editors do; the backup is one of the leftovers E deletes.
constexpr const char* kEditor = R"(sh -c 'echo edited >> "$0"; echo backup > "$0.BAK"')";
// Keeps what it was shown in "viewed", then changes the working copy, which
// must never reach the archive.
constexpr const char* kViewer = R"(sh -c 'cat "$0" > viewed; echo changed >> "$0"')";
const std::string kKillText(kKillFileText);

// What the interpreter and the tools print goes to a log while a command
// runs, so it does not fall into the test report; a failing test shows it.
class ChildOutputToLog {
 public:
  explicit ChildOutputToLog(const std::filesystem::path& log) {
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    saved_out_ = ::dup(STDOUT_FILENO);
    saved_err_ = ::dup(STDERR_FILENO);
    std::FILE* file = std::fopen(log.c_str(), "ab");
    if (file == nullptr) return;
    ::dup2(::fileno(file), STDOUT_FILENO);
    ::dup2(::fileno(file), STDERR_FILENO);
    std::fclose(file);
  }
  ~ChildOutputToLog() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(saved_out_, STDOUT_FILENO);
    ::dup2(saved_err_, STDERR_FILENO);
    ::close(saved_out_);
    ::close(saved_err_);
  }
  ChildOutputToLog(const ChildOutputToLog&) = delete;
  ChildOutputToLog& operator=(const ChildOutputToLog&) = delete;

 private:
  int saved_out_ = -1;
  int saved_err_ = -1;
};

// Everything a command prints on stdout; the exit status is not looked at.
std::string output_of(const std::string& command) {
  std::string output;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

bool tool_installed(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string record(char status, const std::string& description) {
  std::string bytes(1, status);
  bytes += description;
  bytes.resize(kRecordSize, ' ');
  return bytes;
}

const std::string kNotUsed = record('N', std::string(kNotUsedDescription));

// A catalogue in a fresh working directory after SET, run through the real
// interpreter. The data directory is the one given to start_catalogue.
class ArchiveCatalogue : public ::testing::Test {
 protected:
  void start_catalogue(const std::string& data_directory) {
    if (!tool_installed("zip") || !tool_installed("unzip")) {
      GTEST_SKIP() << "zip and unzip must be installed: the catalogue stores its entry texts with them";
    }
    ASSERT_TRUE(std::filesystem::exists(KARVENT_CMD_PATH)) << KARVENT_CMD_PATH;
    dir.enter();
    data_directory_ = data_directory;
    if (!data_directory.empty()) std::filesystem::create_directories(data_directory);
    program.config_lines = {kEditor, kViewer, "unzip -o -qq", "zip -q", "", "", data_directory, "", "", "", ""};
    for (int k = 0; k < kDataDirectoryCount; ++k) program.data_directories[k] = program.config_lines[config_line_of(k + 1) - 1];
    enter_data_directory(program, 1);
    run_command(initialise_index, {"y", "y"});
  }

  void TearDown() override {
    if (HasFailure()) std::cout << "What the commands printed:\n" << read_file(log_path()) << '\n';
  }

  // Runs one command on the scripted replies, which it must use up exactly.
  void run_command(void (*command)(Program&), const std::vector<std::string>& replies) {
    for (const std::string& reply : replies) screen.type(reply);
    try {
      ChildOutputToLog to_log(log_path());
      command(program);
    } catch (const EndOfInput&) {
      ADD_FAILURE() << "the command asked for more replies than the script holds";
    }
    EXPECT_EQ(screen.replies_left(), 0u) << "the command left replies unread";
  }

  // E on an entry never described: the dialogue, then the editor.
  void edit_new_entry(int n, const std::string& description) {
    run_command(edit_entry, {std::to_string(n), "Y", description});
  }
  void import_into(int n, const std::string& name, const std::string& bytes, const std::string& description) {
    write_file(name, bytes);
    run_command(import_file, {name, std::to_string(n), description});
  }

  std::string archive_path() const { return program.data_archive_path + ".zip"; }
  std::string archive_bytes() const { return read_file(archive_path()); }
  std::string member(int n) const {
    return output_of("unzip -p '" + archive_path() + "' " + std::to_string(n) + " 2>/dev/null");
  }
  Names members() const {
    Names names;
    std::string listing = output_of("unzip -Z1 '" + archive_path() + "' 2>/dev/null");
    for (size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
      names.insert(listing.substr(start, end - start));
    }
    return names;
  }
  std::string index_bytes() const { return read_file(program.index_path()); }
  std::string record_bytes(int n) const {
    return index_bytes().substr(static_cast<size_t>(n - 1) * kRecordSize, kRecordSize);
  }
  // The names in the working directory besides the catalogue's own files:
  // a working copy or anything else a command leaves behind.
  Names stray_files() const {
    Names names;
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
      names.insert(item.path().filename().string());
    }
    if (data_directory_.empty()) {
      // The versions of replaced texts are the catalogue's own, beside them.
      for (const char* own : {"KARVENT.KEY", "KILL.FIL", "KARDATA.zip", "VERSIONS"}) names.erase(own);
    } else {
      names.erase(std::filesystem::path(data_directory_).begin()->string());
    }
    return names;
  }

  TempDir dir;
  TempDir log_dir;
  ScreenModel screen;
  PosixShellRunner shell{KARVENT_CMD_PATH};
  Program program{screen, shell};

 private:
  std::filesystem::path log_path() const { return log_dir.path() / "commands.log"; }
  std::string data_directory_;
};

class EntryArchive : public ArchiveCatalogue {
 protected:
  void SetUp() override { start_catalogue("data/"); }
};

TEST_F(EntryArchive, EditStoresTheEditedTextAndLeavesNothingBehind) {
  write_file("12.TXT", "a file of the user's that E takes for a leftover");
  edit_new_entry(12, "Garden plan");
  EXPECT_EQ(members(), (Names{"12"}));
  EXPECT_EQ(member(12), "edited\n");
  EXPECT_EQ(record_bytes(12), record('Y', "Garden plan"));
  EXPECT_EQ(stray_files(), Names{});

  run_command(edit_entry, {"12"});  // described now: no dialogue
  EXPECT_EQ(member(12), "edited\nedited\n");
  EXPECT_EQ(record_bytes(12), record('Y', "Garden plan"));
  EXPECT_EQ(stray_files(), Names{});
}

TEST_F(EntryArchive, CopyStoresTheTextUnderBothNumbers) {
  edit_new_entry(12, "Garden plan");
  run_command(copy_entry, {"12", "40"});
  EXPECT_EQ(members(), (Names{"12", "40"}));
  EXPECT_EQ(member(12), "edited\n");
  EXPECT_EQ(member(40), "edited\n");
  EXPECT_EQ(record_bytes(12), record('Y', "Garden plan"));
  EXPECT_EQ(record_bytes(40), record('Y', "Garden plan"));
  EXPECT_EQ(stray_files(), Names{});
}

// A CR LF and a zero byte must come through the interpreter's COPY and zip
// unchanged; a name with a blank and a semicolon is only ever a file name.
TEST_F(EntryArchive, ImportStoresTheFileByteForByte) {
  const std::string bytes = "first line\r\nzero \0 byte\r\nno line end"s;
  struct Case {
    int number;
    std::string name;
  };
  const std::vector<Case> cases = {{60, "in.bin"}, {61, "a;touch x"}};
  Names expected_strays;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    import_into(c.number, c.name, bytes, "Imported " + c.name);
    EXPECT_EQ(member(c.number), bytes);
    EXPECT_EQ(record_bytes(c.number), record('Y', "Imported " + c.name));
    EXPECT_EQ(read_file(c.name), bytes);  // the incoming file is left as it was
    expected_strays.insert(c.name);
    EXPECT_EQ(stray_files(), expected_strays);  // no working copy, no "touch", no "x"
  }
}

TEST_F(EntryArchive, ExportWritesTheMembersBytesToTheNamedFile) {
  const std::string bytes = "exported\r\n\0end"s;
  import_into(60, "in.bin", bytes, "Outgoing");
  std::filesystem::create_directory("sub");
  const std::string archive_before = archive_bytes();
  const std::string index_before = index_bytes();
  for (const std::string name : {"out.txt", "sub/out.txt", "my out.txt"}) {
    SCOPED_TRACE(name);
    run_command(export_entry, {"60", name});
    EXPECT_EQ(read_file(name), bytes);
    EXPECT_FALSE(std::filesystem::exists("60")) << "the working copy is left";
  }
  EXPECT_EQ(archive_bytes(), archive_before);
  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
}

TEST_F(EntryArchive, ViewShowsTheTextAndChangesNothing) {
  edit_new_entry(12, "Garden plan");
  const std::string archive_before = archive_bytes();
  const std::string index_before = index_bytes();
  run_command(view_entry, {"12"});
  EXPECT_EQ(read_file("viewed"), "edited\n");
  EXPECT_EQ(archive_bytes(), archive_before);
  EXPECT_PRED_FORMAT2(SameIndex, index_before, index_bytes());
  EXPECT_EQ(stray_files(), Names{"viewed"});
}

void set_date(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A store line that passes over a file no newer than its member and then
// reports success, as arj u and 7zz u do (zip -u, its "nothing to do" taken
// for success): every working copy the catalogue's own COPY made (a copy,
// a blank, an import), which keeps its source's older date, is stored all
// the same.
TEST_F(EntryArchive, AStoreThatComparesDatesTakesEveryCopyTheCatalogueMade) {
  constexpr time_t k2001 = 978307200;
  constexpr time_t k2010 = 1262304000;
  write_file("12", "twelve\n");
  set_date("12", k2001);
  write_file("70", "seventy\n");
  set_date("70", k2010);
  for (const std::string n : {"40", "50", "60"}) {
    write_file(n, kKillText);
    set_date(n, k2010);
  }
  ASSERT_EQ(std::system(("zip -q '" + archive_path() + "' 12 40 50 60 70").c_str()), 0);
  for (const std::string n : {"12", "40", "50", "60", "70"}) std::filesystem::remove(n);
  program.index.write_record(12, IndexRecord::of('Y', "Twelve"));
  program.index.write_record(70, IndexRecord::of('Y', "Seventy"));
  set_date(program.current_data_directory + "KILL.FIL", k2001);
  write_file("letter.txt", "a letter\n");
  set_date("letter.txt", k2001);
  program.config_lines[3] = "sh -c 'zip -u -q \"$@\" || test $? = 12' store";

  run_command(copy_entry, {"12", "40"});
  EXPECT_EQ(member(40), "twelve\n");
  run_command(move_entry, {"12", "50"});
  EXPECT_EQ(member(50), "twelve\n");
  EXPECT_EQ(member(12), kKillText);
  run_command(kill_entry, {"70", "Y"});
  EXPECT_EQ(member(70), kKillText);
  run_command(import_file, {"letter.txt", "60", "Letter"});
  EXPECT_EQ(member(60), "a letter\n");
  EXPECT_EQ(record_bytes(60), record('Y', "Letter"));
  EXPECT_EQ(stray_files(), Names{"letter.txt"});
}

// M and K overwrite the member with the kill file that SET wrote into the
// data directory, wherever that directory lies: a kill file looked for in
// the working directory is missing there when the data directory is another.
class KillFileBlanking : public ArchiveCatalogue, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override { start_catalogue(GetParam()); }
};

TEST_P(KillFileBlanking, MoveStoresTheTextUnderTheTargetAndBlanksTheSource) {
  edit_new_entry(12, "Garden plan");
  run_command(move_entry, {"12", "50"});
  EXPECT_EQ(members(), (Names{"12", "50"}));
  EXPECT_EQ(member(50), "edited\n");
  EXPECT_EQ(member(12), kKillText);
  EXPECT_EQ(record_bytes(50), record('Y', "Garden plan"));
  EXPECT_EQ(record_bytes(12), kNotUsed);
  EXPECT_EQ(stray_files(), Names{});
}

TEST_P(KillFileBlanking, KillBlanksTheMember) {
  edit_new_entry(12, "Garden plan");
  run_command(kill_entry, {"12", "Y"});
  EXPECT_EQ(members(), (Names{"12"}));
  EXPECT_EQ(member(12), kKillText);
  EXPECT_EQ(record_bytes(12), kNotUsed);
  EXPECT_EQ(stray_files(), Names{});
}

INSTANTIATE_TEST_SUITE_P(DataDirectories, KillFileBlanking, ::testing::Values("data/", "nested/data/", ""),
                         [](const ::testing::TestParamInfo<std::string>& info) -> std::string {
                           if (info.param.empty()) return "WorkingDirectory";
                           return info.param == "data/" ? "Subdirectory" : "NestedSubdirectory";
                         });

}  // namespace
}  // namespace karvent
