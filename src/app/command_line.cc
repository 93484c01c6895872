// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/version.h"

namespace karvent {
namespace {

// Starts from a fresh CommandLine, so whatever was read before the mistake is dropped.
CommandLine usage_error(std::string problem) {
  CommandLine command_line;
  command_line.action = Action::kUsageError;
  command_line.problem = "karvent: " + problem + "\n";
  return command_line;
}

// --dir and --kept ask nothing by themselves but belong here, since either may come first: in
// "--dir 2 --list" it is --dir that leads to read_query.
bool is_query_option(std::string_view option) {
  return option == "--find" || option == "--list" || option == "--show" || option == "--dir" ||
         option == "--versions" || option == "--kept" || option == "--prune-versions";
}

// 1 to `highest`, written in decimal digits only; 0 where it is not.
int small_number(std::string_view text, int highest) {
  // Three digits at most also keep the sum below from overflowing. "12" gives 1, then 1 * 10 + 2 =
  // 12; "007" gives 7; "0" gives 0 and so counts as no number.
  if (text.empty() || text.size() > 3) return 0;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value <= highest ? value : 0;
}

// A number of days, 0 to 36500, in decimal digits only.
std::optional<int> days(std::string_view text) {
  // Five digits reach 99999 at most, which fits an int. Failure is nullopt and not 0, because 0
  // days is a valid answer.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 36500) return std::nullopt;
  return value;
}

// The question asked (one of --find, --list, --show, --versions and
// --prune-versions) with its value; an empty problem where it is sound.
std::string read_question(std::string_view option, std::string_view value, CommandLine& command_line) {
  if (option == "--find") {
    if (value.empty()) return "--find needs a text to find";
    command_line.action = Action::kFind;
    command_line.find_text = value;
  } else if (option == "--list") {
    command_line.action = Action::kList;
  } else if (option == "--prune-versions") {
    const std::optional<int> given = days(value);
    if (!given) return "--prune-versions takes a number of days from 0 to 36500";
    command_line.action = Action::kPruneVersions;
    command_line.prune_days = *given;
  } else {
    // Only --show and --versions get this far: read_query deals with --dir and --kept before it
    // calls here.
    command_line.shown_number = small_number(value, 999);
    if (command_line.shown_number == 0) return std::string(option) + " takes an entry number from 1 to 999";
    command_line.action = option == "--show" ? Action::kShow : Action::kVersions;
  }
  return "";
}

// --find TEXT, --list, --show N [--kept K], --versions N or
// --prune-versions DAYS, and --dir N before or after it.
CommandLine read_query(int argc, const char* const* argv) {
  // Walks the options in any order. The first mistake ends the reading with a usage error; rules
  // that involve two options wait until the loop is done.
  CommandLine command_line;
  bool asked = false;
  bool directory_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    const bool takes_value = option != "--list";
    if (!is_query_option(option)) return usage_error("unknown argument: " + std::string(option));
    // Checked before the value is fetched, as the next step moves on to argv[i + 1].
    if (takes_value && i + 1 >= argc) return usage_error(std::string(option) + " needs a value");
    // The word after an option is its value whatever it looks like: "--find --list" searches for
    // "--list".
    const std::string_view value = takes_value ? argv[++i] : "";
    if (option == "--dir") {
      // A flag of its own is needed, because data_directory is 1 by default and would not tell
      // "--dir 1" from no --dir.
      if (directory_given) return usage_error("--dir is given twice");
      directory_given = true;
      command_line.data_directory = small_number(value, 5);
      if (command_line.data_directory == 0) return usage_error("--dir takes a data directory from 1 to 5");
      continue;
    }
    if (option == "--kept") {
      if (command_line.kept_version) return usage_error("--kept is given twice");
      if (value.empty()) return usage_error("--kept needs a version");
      command_line.kept_version = value;
      continue;
    }
    // A second question is refused even if it repeats the first, as in "--list --list".
    if (asked) return usage_error("give one of --find, --list, --show, --versions and --prune-versions");
    asked = true;
    if (const std::string problem = read_question(option, value, command_line); !problem.empty()) {
      return usage_error(problem);
    }
  }
  // Tested only now because --kept may stand before its --show.
  if (command_line.kept_version && (!asked || command_line.action != Action::kShow)) {
    return usage_error("--kept goes with --show");
  }
  // Only --dir can have been given alone here; --kept without a question was refused just above.
  if (!asked) return usage_error("--dir goes with --find, --list, --show, --versions or --prune-versions");
  return command_line;
}

// The options that take a value, which may also be given as --option=value.
constexpr std::string_view kOptionsWithAValue[] = {"--find",     "--show",           "--dir", "--from-dos",
                                                   "--versions", "--prune-versions", "--kept"};

// Decides both which --option=value is split and which following word is left alone. An option
// that takes a value must be in the table for either to work.
bool takes_a_value(std::string_view option) {
  return std::find(std::begin(kOptionsWithAValue), std::end(kOptionsWithAValue), option) !=
         std::end(kOptionsWithAValue);
}

// The arguments with each --option=value given as --option and value; the
// value of an option given apart is left as it is, whatever it holds.
class Arguments {
 public:
  Arguments(int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i) {
      const std::string_view argument = argv[i];
      const size_t equals = argument.find('=');
      // The split is at the first equals sign: "--dir=2" becomes "--dir" and "2", and "--find=a=b"
      // searches for "a=b". Options outside the table, such as "--help=x", stay whole and are
      // refused later as unknown. The program's name at 0 is never split.
      if (i > 0 && argument.starts_with("--") && equals != std::string_view::npos &&
          takes_a_value(argument.substr(0, equals))) {
        words_.emplace_back(argument.substr(0, equals));
        words_.emplace_back(argument.substr(equals + 1));
        continue;
      }
      words_.emplace_back(argument);
      // Copies the value along with its option so that the loop does not examine it: "--find
      // --dir=2" searches for "--dir=2".
      if (i > 0 && takes_a_value(argument) && i + 1 < argc) words_.emplace_back(argv[++i]);
    }
    // Taken only once words_ is complete, since a growing vector moves its strings and would leave
    // earlier pointers dangling. The closing null pointer follows the form of argv and is not part
    // of count().
    for (const std::string& word : words_) pointers_.push_back(word.c_str());
    pointers_.push_back(nullptr);
  }
  int count() const { return static_cast<int>(words_.size()); }
  const char* const* pointers() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<const char*> pointers_;
};

// Plain words alone (karvent notes) are no options: the catalogue starts,
// as it always has whatever its command line held.
bool holds_an_option(int argc, const char* const* argv) {
  // One word starting with a dash is enough, wherever it stands; an empty word has its NUL here
  // and does not count.
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-') return true;
  return false;
}

CommandLine read_options(int argc, const char* const* argv) {
  CommandLine command_line;
  if (!holds_an_option(argc, argv)) return command_line;
  // argv[1] exists, as an option was found. It alone picks the branch, so "notes --list" is
  // refused with "notes" as the unknown argument.
  const std::string_view option = argv[1];
  if (is_query_option(option)) return read_query(argc, argv);
  // The words after the first option.
  const int operands = argc - 2;
  // The directory may be left out, so this option counts its operands itself and returns before
  // the common check below.
  if (option == "--from-dos") {
    if (operands > 1) return usage_error("--from-dos takes at most one DOS directory");
    command_line.action = Action::kFromDos;
    if (operands == 1) command_line.dos_directory = argv[2];
    return command_line;
  }
  if (option == "--help" || option == "-h") {
    command_line.action = Action::kHelp;
  } else if (option == "--version" || option == "-V") {
    command_line.action = Action::kVersion;
  } else if (option == "--init") {
    command_line.action = Action::kInit;
  } else {
    return usage_error("unknown argument: " + std::string(option));
  }
  // Shared by the three options above, none of which takes an operand.
  if (operands > 0) return usage_error(std::string(option) + " takes no argument");
  return command_line;
}

}  // namespace

// `arguments` ends with this call, so the CommandLine must own its strings; its text fields are
// std::string copies, not views.
CommandLine read_command_line(int argc, const char* const* argv) {
  const Arguments arguments(argc, argv);
  return read_options(arguments.count(), arguments.pointers());
}

// Fixed text that nothing ties to the parser: a new query option also has to be entered in
// is_query_option, in read_question or read_query, and in kOptionsWithAValue if it takes a value.
// Limits such as 1 to 999 are stated in the error messages, not here.
std::string usage_text() {
  return "Usage: karvent           start the catalogue of this directory (its KARVENT.CFG)\n"
         "       karvent --init    make a new catalogue in this directory\n"
         "       karvent --from-dos [DOS-DIRECTORY]\n"
         "                         convert, in place, a catalogue copied from DOS\n"
         "                         (DOS-DIRECTORY: where it was, e.g. 'C:\\KARVENT')\n"
         "       karvent --find TEXT [--dir N]\n"
         "                         for each text holding TEXT (any case): its entry,\n"
         "                         description, first such line's number and the line\n"
         "       karvent --list [--dir N]\n"
         "                         the active entries: number and description\n"
         "       karvent --show N [--kept K] [--dir N]\n"
         "                         text N as stored, or its version K\n"
         "       karvent --versions N [--dir N]\n"
         "                         the versions kept of text N, newest first: K, name,\n"
         "                         time, bytes and first line (these four only read the\n"
         "                         catalogue of this directory; --dir N: its data\n"
         "                         directory N)\n"
         "       karvent --prune-versions DAYS [--dir N]\n"
         "                         remove the versions older than DAYS days, always\n"
         "                         keeping the newest of each text\n"
         "       karvent --help    show this help (also -h)\n"
         "       karvent --version show the version (also -V)\n"
         "In the catalogue, F finds a word in the texts, as S does in the descriptions.\n"
         "See man karvent for the commands, the configuration and the files.\n";
}

std::string version_text() { return "karvent " + std::string(kVersion) + "\n"; }

}  // namespace karvent
