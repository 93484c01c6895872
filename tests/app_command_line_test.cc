// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace karvent {
namespace {

// Runs read_command_line over tables of argument lists and compares what it returns, message text
// included, then checks the usage and version texts. The first table covers the action, the DOS
// directory and the message; the second covers the values that options carry. Both go through
// read(), which builds the argument vector a program gets from its caller. GoogleTest finds the
// PrintTo overloads by argument-dependent lookup and uses them to show a failing case as its
// command line.
struct ArgumentsCase {
  std::vector<const char*> arguments;  // after the program's name
  Action action;
  // Empty in the error cases too: after C:\A and C:\B the first directory must not be left in the
  // result.
  std::optional<std::string> dos_directory;
  // Compared whole, line end included, so a change of wording in the reader has to be made here as
  // well.
  std::string problem;
};

void PrintTo(const ArgumentsCase& c, std::ostream* out) {
  *out << "karvent";
  // The brackets keep an empty argument visible: KARVENT.CFG, notes and "" print as karvent
  // [KARVENT.CFG] [notes] [].
  for (const char* argument : c.arguments) *out << " [" << argument << "]";
}

CommandLine read(const std::vector<const char*>& arguments) {
  std::vector<const char*> argv{"karvent"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The language promises main a null pointer after the last argument. It is not counted:
  // {"--init"} gives three elements and a count of 2.
  argv.push_back(nullptr);
  return read_command_line(static_cast<int>(argv.size()) - 1, argv.data());
}

class ReadCommandLine : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ReadCommandLine, TellsTheActionItsOperandAndWhatIsWrong) {
  const CommandLine command_line = read(GetParam().arguments);
  EXPECT_EQ(command_line.action, GetParam().action);
  EXPECT_EQ(command_line.dos_directory, GetParam().dos_directory);
  EXPECT_EQ(command_line.problem, GetParam().problem);
}

// The table also settles which complaint wins. In "--show 12 3" the 12 is used up as the value and
// the 3 is reported; "--init notes" is an argument too many, while "--init=notes" is unknown as a
// whole.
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
        ArgumentsCase{{"--HELP"}, Action::kUsageError, std::nullopt, "karvent: unknown argument: --HELP\n"},
        ArgumentsCase{{"-"}, Action::kUsageError, std::nullopt, "karvent: unknown argument: -\n"},
        // Plain words alone are no options: the catalogue starts, as it
        // always did whatever its command line held. Beside an option they
        // are what is wrong.
        ArgumentsCase{{"notes"}, Action::kRunCatalogue, std::nullopt, ""},
        ArgumentsCase{{"KARVENT.CFG", "notes", ""}, Action::kRunCatalogue, std::nullopt, ""},
        ArgumentsCase{{"/?"}, Action::kRunCatalogue, std::nullopt, ""},
        ArgumentsCase{{"notes", "--init"}, Action::kUsageError, std::nullopt, "karvent: unknown argument: notes\n"},
        ArgumentsCase{{"--list", "notes"}, Action::kUsageError, std::nullopt, "karvent: unknown argument: notes\n"},
        ArgumentsCase{{"--show", "12", "3"}, Action::kUsageError, std::nullopt, "karvent: unknown argument: 3\n"},
        // An option's value after an equals sign, as after a blank.
        ArgumentsCase{{"--from-dos=C:\\KARVENT"}, Action::kFromDos, "C:\\KARVENT", ""},
        ArgumentsCase{{"--from-dos=C:\\A", "C:\\B"},
                      Action::kUsageError,
                      std::nullopt,
                      "karvent: --from-dos takes at most one DOS directory\n"},
        ArgumentsCase{{"--init=notes"}, Action::kUsageError, std::nullopt, "karvent: unknown argument: --init=notes\n"},
        ArgumentsCase{{"--list=2"}, Action::kUsageError, std::nullopt, "karvent: unknown argument: --list=2\n"}));

// Every row states all the values, so it also checks that an option not given leaves its default:
// an empty text, number 0 and directory 1.
struct ValueCase {
  std::vector<const char*> arguments;
  Action action;
  std::string find_text;
  // 0 stands for no entry; it cannot be mistaken for one, as --show takes 1 to 999.
  int shown_number;
  int data_directory;
  std::string problem;
};

// Only the arguments are printed, so the empty directory and message passed on here do not matter.
void PrintTo(const ValueCase& c, std::ostream* out) { PrintTo(ArgumentsCase{c.arguments, c.action, {}, ""}, out); }

class OptionValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(OptionValues, AreTakenAfterABlankOrAnEqualsSign) {
  const CommandLine command_line = read(GetParam().arguments);
  EXPECT_EQ(command_line.action, GetParam().action);
  EXPECT_EQ(command_line.find_text, GetParam().find_text);
  EXPECT_EQ(command_line.shown_number, GetParam().shown_number);
  EXPECT_EQ(command_line.data_directory, GetParam().data_directory);
  EXPECT_EQ(command_line.problem, GetParam().problem);
}

// --dir stands after the action in one row and before it in another, so the order must not matter.
// The rows that fail expect the defaults, not a half-read value: "--show=x" leaves 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionValues,
    ::testing::Values(
        ValueCase{{"--find", "jam"}, Action::kFind, "jam", 0, 1, ""},
        ValueCase{{"--find=jam"}, Action::kFind, "jam", 0, 1, ""},
        // only the first equals sign parts the option from its value
        ValueCase{{"--find=a=b"}, Action::kFind, "a=b", 0, 1, ""},
        // a value given apart is taken as it stands, equals sign and all
        ValueCase{{"--find", "--dir=2"}, Action::kFind, "--dir=2", 0, 1, ""},
        ValueCase{{"--show=12", "--dir=3"}, Action::kShow, "", 12, 3, ""},
        ValueCase{{"--dir=2", "--list"}, Action::kList, "", 0, 2, ""},
        ValueCase{{"--find="}, Action::kUsageError, "", 0, 1, "karvent: --find needs a text to find\n"},
        ValueCase{
            {"--show=x"}, Action::kUsageError, "", 0, 1, "karvent: --show takes an entry number from 1 to 999\n"}));

// The width test counts bytes, which equals columns only while the usage text is plain ASCII.
TEST(Usage, NamesEveryOptionAndTheManualWithinEightyColumns) {
  const std::string usage = usage_text();
  for (const char* option : {"--init", "--from-dos", "--help", "--version", "man karvent"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  size_t start = 0;
  // The condition sets end before the body or the step reads it. Each round measures from start up
  // to the line feed, which is not counted, and then moves start one past it.
  for (size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
  }
  // The loop leaves start just after the last line feed. Were that short of the end, an unfinished
  // last line would have escaped the width test.
  EXPECT_EQ(start, usage.size()) << "the usage does not end with a line end";
  // KARVENT_VERSION has to be a macro for a string literal, since the compiler joins the three
  // pieces.
  EXPECT_EQ(version_text(), "karvent " KARVENT_VERSION "\n");
}

}  // namespace
}  // namespace karvent
