// SPDX-License-Identifier: MIT
// The configuration of a catalogue copied from DOS: which command lines name
// DOS programs, and a rewrite that changes the text of the chosen lines and
// not one other byte.
#include "setup/from_dos_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <string>

#include "catalogue/config_file.h"
#include "support/printed_text.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

using namespace std::string_literals;

// Ten lines that follow a given first one, each ended by CR LF.
std::string after_first_line(const std::string& first) {
  std::string bytes = first;
  for (int k = 2; k <= 11; ++k) bytes += "line" + std::to_string(k) + "\r\n";
  return bytes;
}

TEST(FromDosConfig, TheLineSpansHoldTheLinesTheReaderReads) {
  const std::string files[] = {
      after_first_line("first\r\n"),
      "a\rb\rc\rd\re\rf\rg\rh\ri\rj\rk",  // CR alone, no end after line 11
      "with\nlone\nfeeds\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nlast\r\ntwelfth\r\n\x1a",
      "\r\n\r\r\n\n\r\r\r\r\r\r\r\r",  // a line of one line feed
      after_first_line("x\0y\r\n"s),   // the reader drops NUL, the span keeps it
  };
  for (const std::string& bytes : files) {
    const ConfigLines lines = parse_config_lines(bytes);
    const ConfigLineSpans spans = config_line_spans(bytes);
    for (int k = 0; k < kConfigLineCount; ++k) {
      std::string text = bytes.substr(spans[k].begin, spans[k].end - spans[k].begin);
      std::erase(text, '\0');
      EXPECT_EQ(text, lines[k]) << "line " << k + 1 << " of " << testing::PrintToString(bytes);
    }
  }
}

TEST(FromDosConfig, ARewriteChangesTheChosenLinesAndNoOtherByte) {
  const std::string bytes =
      "EDIT\r\nLIST\rPKUNZIP -o\r\nPKZIP -u\r\nfive\nstill five\r\n\r\n"
      "C:\\KARVENT\\NOTES\\\r\nC:\\KARVENT\\\r\n\r\n\r\nA:\\\r\ntwelve\r\n\x1a";
  const std::map<int, std::string> new_lines = {
      {1, "${VISUAL:-${EDITOR:-vi}}"}, {3, "unzip -o -qq"}, {7, "notes/"}, {8, ""}};
  EXPECT_EQ(with_lines_replaced(bytes, new_lines),
            "${VISUAL:-${EDITOR:-vi}}\r\nLIST\runzip -o -qq\r\nPKZIP -u\r\nfive\nstill five\r\n\r\n"
            "notes/\r\n\r\n\r\n\r\nA:\\\r\ntwelve\r\n\x1a");
  EXPECT_EQ(with_lines_replaced(bytes, {}), bytes);

  // The eleventh line may end with the file.
  const std::string no_last_end = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\nC:\\K\\";
  EXPECT_EQ(with_lines_replaced(no_last_end, {{11, "k/"}}), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\nk/");
}

struct CommandLineCase {
  std::string line;  // code page 437
  bool dos;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) {
  *out << "the line " << quoted_text(c.line) << (c.dos ? " names a DOS program" : " names no DOS program");
}

class CommandLines : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLines, ADosProgramIsOneThatNoLinuxLookupFinds) {
  // The programs this machine would have.
  const std::set<std::string> installed = {"vi", "less", "unzip", "zip", "nano", "more"};
  const ProgramFinder find = [&](std::string_view name) { return installed.contains(std::string(name)); };
  EXPECT_EQ(names_dos_program(GetParam().line, find), GetParam().dos) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLines,
                         testing::Values(
                             // The tools of DOS, in any case, and paths to them.
                             CommandLineCase{"EDIT", true}, CommandLineCase{"LIST", true},
                             CommandLineCase{"PKUNZIP -o", true}, CommandLineCase{"PKZIP -u", true},
                             CommandLineCase{"edit", true}, CommandLineCase{"  EDIT  ", true},
                             CommandLineCase{"VI", true}, CommandLineCase{"MORE <", true},
                             CommandLineCase{"EDIT/H", true}, CommandLineCase{"C:\\DOS\\EDIT.COM", true},
                             CommandLineCase{"C:EDIT", true}, CommandLineCase{"\\UTIL\\LIST.COM /S", true},
                             CommandLineCase{"\"C:\\PROGRA~1\\ED.EXE\"", true},
                             // Programs found, and lines written for the shell.
                             CommandLineCase{"vi", false}, CommandLineCase{"  nano  ", false},
                             CommandLineCase{"unzip -o -qq", false}, CommandLineCase{"zip -q", false},
                             CommandLineCase{"more <", false}, CommandLineCase{"${VISUAL:-${EDITOR:-vi}}", false},
                             CommandLineCase{"${PAGER:-less}", false}, CommandLineCase{"$EDITOR", false},
                             CommandLineCase{"`which vim`", false}, CommandLineCase{"sh -c 'cat \"$0\"'", false},
                             CommandLineCase{"TERM=dumb vim", false}, CommandLineCase{"~/bin/edit", false},
                             CommandLineCase{"/usr/bin/vim", false}, CommandLineCase{"./my-viewer", false},
                             // No program at all.
                             CommandLineCase{"", false}, CommandLineCase{"   ", false}));

// PATH is this test's own for as long as it lives.
class PathOf {
 public:
  explicit PathOf(const std::string& path) {
    if (const char* old = std::getenv("PATH")) saved_ = old;
    ::setenv("PATH", path.c_str(), 1);
  }
  ~PathOf() { ::setenv("PATH", saved_.c_str(), 1); }
  PathOf(const PathOf&) = delete;
  PathOf& operator=(const PathOf&) = delete;

 private:
  std::string saved_;
};

TEST(FromDosConfig, AProgramOnThePathIsAnExecutableFileInOneOfItsDirectories) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "bin");
  std::filesystem::create_directories(dir.path() / "bin/a-directory");
  write_file(dir.path() / "bin/runnable", "#!/bin/sh\n");
  write_file(dir.path() / "bin/not-runnable", "#!/bin/sh\n");
  ::chmod((dir.path() / "bin/runnable").c_str(), 0755);
  ::chmod((dir.path() / "bin/a-directory").c_str(), 0755);
  const PathOf path("/nonexistent::" + (dir.path() / "bin").string());

  EXPECT_TRUE(program_on_path("runnable"));
  EXPECT_TRUE(program_on_path((dir.path() / "bin/runnable").string()));  // a path is not looked up
  EXPECT_FALSE(program_on_path("not-runnable"));
  EXPECT_FALSE(program_on_path("a-directory"));
  EXPECT_FALSE(program_on_path("RUNNABLE"));  // Linux names tell case apart
  EXPECT_FALSE(program_on_path(""));
  EXPECT_FALSE(program_on_path("sh"));  // not in this PATH
}

}  // namespace
}  // namespace karvent
