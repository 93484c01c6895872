// What a first-time user meets before any catalogue: the options of the real
// program (exit status, which stream tells what), and karvent --init making
// a catalogue that then starts and switches through its five directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/config_file.h"
#include "index/initialise_index.h"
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
        OptionCase{"Operand", "notes", 2, "", "karvent: unknown argument: notes\n" + usage_text()},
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

}  // namespace
}  // namespace karvent
