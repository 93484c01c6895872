// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace karvent {
namespace {

struct ArgumentsCase {
  std::vector<const char*> arguments;  // after the program's name
  Action action;
  std::optional<std::string> dos_directory;
  std::string problem;
};

void PrintTo(const ArgumentsCase& c, std::ostream* out) {
  *out << "karvent";
  for (const char* argument : c.arguments) *out << " [" << argument << "]";
}

class ReadCommandLine : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ReadCommandLine, TellsTheActionItsOperandAndWhatIsWrong) {
  std::vector<const char*> argv{"karvent"};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  argv.push_back(nullptr);
  const CommandLine command_line = read_command_line(static_cast<int>(argv.size()) - 1, argv.data());
  EXPECT_EQ(command_line.action, GetParam().action);
  EXPECT_EQ(command_line.dos_directory, GetParam().dos_directory);
  EXPECT_EQ(command_line.problem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ReadCommandLine,
    ::testing::Values(
        ArgumentsCase{{}, Action::kRunCatalogue, std::nullopt, ""},
        ArgumentsCase{{"--help"}, Action::kHelp, std::nullopt, ""},
        ArgumentsCase{{"--version"}, Action::kVersion, std::nullopt, ""},
        ArgumentsCase{{"--init"}, Action::kInit, std::nullopt, ""},
        ArgumentsCase{{"--from-dos"}, Action::kFromDos, std::nullopt, ""},
        ArgumentsCase{{"--from-dos", "C:\\KARVENT"}, Action::kFromDos, "C:\\KARVENT", ""},
        ArgumentsCase{{"--from-dos", "C:\\A", "C:\\B"},
                      Action::kUsageError,
                      std::nullopt,
                      "karvent: --from-dos takes at most one DOS directory\n"},
        ArgumentsCase{{"--init", "notes"}, Action::kUsageError, std::nullopt, "karvent: --init takes no argument\n"},
        ArgumentsCase{
            {"--version", "--help"}, Action::kUsageError, std::nullopt, "karvent: --version takes no argument\n"},
        // Only the exact spellings: no abbreviations, no DOS switches, no
        // case folding, and an empty argument is an argument.
        ArgumentsCase{{"--in"}, Action::kUsageError, std::nullopt, "karvent: unknown argument: --in\n"},
        ArgumentsCase{{"-h"}, Action::kHelp, std::nullopt, ""},
        ArgumentsCase{{"-V"}, Action::kVersion, std::nullopt, ""},
        ArgumentsCase{{"-v"}, Action::kUsageError, std::nullopt, "karvent: unknown argument: -v\n"},
        ArgumentsCase{{"-hV"}, Action::kUsageError, std::nullopt, "karvent: unknown argument: -hV\n"},
        ArgumentsCase{{"/?"}, Action::kUsageError, std::nullopt, "karvent: unknown argument: /?\n"},
        ArgumentsCase{{"--HELP"}, Action::kUsageError, std::nullopt, "karvent: unknown argument: --HELP\n"},
        ArgumentsCase{{""}, Action::kUsageError, std::nullopt, "karvent: unknown argument: \n"},
        ArgumentsCase{{"KARVENT.CFG"}, Action::kUsageError, std::nullopt, "karvent: unknown argument: KARVENT.CFG\n"}));

TEST(Usage, NamesEveryOptionAndTheManualWithinEightyColumns) {
  const std::string usage = usage_text();
  for (const char* option : {"--init", "--from-dos", "--help", "--version", "man karvent"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  size_t start = 0;
  for (size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
  }
  EXPECT_EQ(start, usage.size()) << "the usage does not end with a line end";
  EXPECT_EQ(version_text(), "karvent " KARVENT_VERSION "\n");
}

}  // namespace
}  // namespace karvent
