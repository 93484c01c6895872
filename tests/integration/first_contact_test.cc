// SPDX-License-Identifier: MIT
// What a first-time user meets before any catalogue: the options of the real
// program (exit status, which stream tells what), and karvent --init making
// a catalogue that then starts and switches through its five directories,
// finished by the next run after a kill, taken back on a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "catalogue/config_file.h"
#include "entries/initialise_index.h"
#include "support/real_catalogue.h"

namespace karvent {
namespace {

struct Ran {
  ProcessEnd end;
  std::string out;
  std::string err;
};

Ran run_with_arguments(const RealCatalogue& catalogue, const std::string& arguments) {
  const std::string out = catalogue.outside("stdout").string();
  const std::string err = catalogue.outside("stderr").string();
  Ran ran;
  ran.end = run_through_shell("cd " + shell_quoted(catalogue.working_directory().string()) + " && exec " +
                              shell_quoted(KARVENT_PATH) + " " + arguments + " < /dev/null > " + shell_quoted(out) +
                              " 2> " + shell_quoted(err));
  ran.out = read_file(out);
  ran.err = read_file(err);
  return ran;
}

bool nothing_in(const std::filesystem::path& directory) { return std::filesystem::is_empty(directory); }

struct OptionCase {
  const char* name;
  const char* arguments;
  int exit_status;
  std::string out;
  std::string err;
};

void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.arguments; }

class Options : public ::testing::TestWithParam<OptionCase> {};

// Help asked for goes to standard output; a mistake is told on standard
// error, so that `karvent --bogus | less` still shows it. None of them
// starts the catalogue or leaves a file behind.
TEST_P(Options, EndWithTheirStatusOnTheirStream) {
  RealCatalogue catalogue;
  const Ran ran = run_with_arguments(catalogue, GetParam().arguments);
  EXPECT_EQ(ran.end.exit_status, GetParam().exit_status);
  EXPECT_EQ(ran.out, GetParam().out);
  EXPECT_EQ(ran.err, GetParam().err);
  EXPECT_TRUE(nothing_in(catalogue.working_directory()));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Options,
    ::testing::Values(
        OptionCase{"Help", "--help", 0, usage_text(), ""}, OptionCase{"Version", "--version", 0, version_text(), ""},
        OptionCase{"Unknown", "--colour", 2, "", "karvent: unknown argument: --colour\n" + usage_text()},
        OptionCase{"Operand", "--show 12 3", 2, "", "karvent: unknown argument: 3\n" + usage_text()},
        OptionCase{"WordBeforeAnOption", "notes --list", 2, "", "karvent: unknown argument: notes\n" + usage_text()},
        OptionCase{"HelpWithMore", "--help --init", 2, "", "karvent: --help takes no argument\n" + usage_text()},
        OptionCase{"InitWithMore", "--init notes", 2, "", "karvent: --init takes no argument\n" + usage_text()}),
    [](const auto& info) { return std::string(info.param.name); });

std::string default_config_bytes() {
  std::string bytes;
  for (const std::string_view line : kDefaultConfigLines) bytes += std::string(line) + "\r\n";
  return bytes;
}

FileTree new_catalogue_tree() {
  FileTree tree{{"KARVENT.CFG", default_config_bytes()}};
  for (const char* directory : {"notes", "recipes", "work", "letters", "attic"}) {
    tree[std::string(directory) + "/KARVENT.KEY"] = initialised_index();
    tree[std::string(directory) + "/KILL.FIL"] = std::string(kKillFileText);
  }
  return tree;
}

TEST(Init, MakesACatalogueThatStartsInEachOfItsFiveDirectories) {
  RealCatalogue catalogue;
  const Ran ran = run_with_arguments(catalogue, "--init");
  ASSERT_EQ(ran.end.exit_status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  EXPECT_NE(ran.out.find("made a new catalogue in " + catalogue.working_directory().string()), std::string::npos)
      << ran.out;
  EXPECT_NE(ran.out.find("Start it here with:  karvent\n"), std::string::npos) << ran.out;
  EXPECT_EQ(files_under(catalogue.working_directory()), new_catalogue_tree());

  // Each directory is chosen in turn and shows its last entry, unused.
  std::vector<std::string> replies = {"n", "n", "999"};
  for (const char* k : {"2", "3", "4", "5", "1"}) replies.insert(replies.end(), {"dir", k});
  replies.push_back("q");
  const ProcessEnd end = catalogue.run(replies);
  EXPECT_EQ(end.exit_status, 0) << catalogue.output();
  EXPECT_NE(catalogue.output().find("999  ...... Not used"), std::string::npos);
  EXPECT_EQ(catalogue.output().find("error code"), std::string::npos) << catalogue.output();
  EXPECT_EQ(files_under(catalogue.working_directory()), new_catalogue_tree()) << "the catalogue changed a file";
}

// Words that are no options are ignored: the catalogue starts, as it
// always has whatever its command line held.
TEST(Init, PlainWordsOnTheCommandLineStartTheCatalogue) {
  RealCatalogue catalogue;
  ASSERT_EQ(run_with_arguments(catalogue, "--init").end.exit_status, 0);
  const Ran ran = run_with_arguments(catalogue, "notes 'two words' ''");
  EXPECT_EQ(ran.end.exit_status, 0) << ran.err;
  EXPECT_NE(ran.out.find("COLOR MONITOR? Y/N"), std::string::npos) << ran.out;
  EXPECT_EQ(ran.err, "");
}

TEST(Init, ASecondTimeIsRefusedAndChangesNothing) {
  RealCatalogue catalogue;
  ASSERT_EQ(run_with_arguments(catalogue, "--init").end.exit_status, 0);
  write_file(catalogue.path_of("notes/KARVENT.KEY"), index_record('Y', "My first note"));
  const FileTree before = files_under(catalogue.working_directory());
  const Ran again = run_with_arguments(catalogue, "--init");
  EXPECT_EQ(again.end.exit_status, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_NE(again.err.find("there is a catalogue here already: KARVENT.CFG"), std::string::npos) << again.err;
  EXPECT_EQ(files_under(catalogue.working_directory()), before);
}

// The real --init killed with SIGKILL at moments spread over its run of a
// few milliseconds: each time the directory holds no KARVENT.CFG or the
// whole of one, and the next --init finishes the catalogue.
TEST(Init, KilledAtAnyMomentIsFinishedByTheNextRun) {
  for (int attempt = 0; attempt < 40; ++attempt) {
    SCOPED_TRACE("killed after " + std::to_string(attempt * 250) + " microseconds");
    RealCatalogue catalogue;
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int nowhere = ::open("/dev/null", O_WRONLY);
      ::dup2(nowhere, STDOUT_FILENO);
      ::dup2(nowhere, STDERR_FILENO);
      if (::chdir(catalogue.working_directory().c_str()) == 0) ::execl(KARVENT_PATH, KARVENT_PATH, "--init", nullptr);
      ::_exit(127);
    }
    ::usleep(static_cast<useconds_t>(attempt * 250));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (std::filesystem::exists(catalogue.path_of("KARVENT.CFG"))) {
      EXPECT_EQ(read_file(catalogue.path_of("KARVENT.CFG")), default_config_bytes());
    } else {
      const Ran again = run_with_arguments(catalogue, "--init");
      EXPECT_EQ(again.end.exit_status, 0) << again.err;
    }
    EXPECT_EQ(files_under(catalogue.working_directory()), new_catalogue_tree());
  }
}

// The working directory on a tmpfs of 64 KiB, which holds the first index
// and its kill file but not the second index.
class InitOnAFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root (.ci/run runs this as root)";
    const std::string mount_point = catalogue.working_directory().string();
    if (run_through_shell("mount -t tmpfs -o size=64k karvent-full " + shell_quoted(mount_point) + " 2>/dev/null")
            .exit_status != 0) {
      GTEST_SKIP() << "mount refused: this machine lets no tmpfs be mounted here";
    }
    mounted_ = mount_point;
  }
  void TearDown() override {
    if (!mounted_.empty()) run_through_shell("umount " + shell_quoted(mounted_));
  }

  RealCatalogue catalogue;
  std::string mounted_;
};

TEST_F(InitOnAFullDisk, EndsWith61TakingBackWhatItMadeAndTheNextRunWithRoomFinishes) {
  const Ran full = run_with_arguments(catalogue, "--init");
  EXPECT_EQ(full.end.exit_status, 61);
  EXPECT_EQ(full.out, "");
  EXPECT_NE(full.err.find("karvent: Cannot write recipes/KARVENT.KEY: No space left on device.\n"), std::string::npos)
      << full.err;
  EXPECT_TRUE(full.err.ends_with("karvent: --init failed (error 61) and took back what it had made.\n")) << full.err;
  EXPECT_TRUE(nothing_in(catalogue.working_directory()));

  ASSERT_EQ(run_through_shell("mount -o remount,size=1m " + shell_quoted(mounted_)).exit_status, 0);
  const Ran with_room = run_with_arguments(catalogue, "--init");
  EXPECT_EQ(with_room.end.exit_status, 0) << with_room.err;
  EXPECT_EQ(files_under(catalogue.working_directory()), new_catalogue_tree());
}

}  // namespace
}  // namespace karvent
