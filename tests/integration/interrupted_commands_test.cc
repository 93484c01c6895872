// SPDX-License-Identifier: MIT
// A kill -9 at every step of E, C, M, K, I and X, in data directory 1 and
// in data directory 2, with the real karvent-cmd, zip and unzip; then a
// restart in data directory 1. Whatever step the kill met, the next start
// puts the command right from its journal: every text is in the archive
// under an active entry, parked with its record for its entry, or a version
// of the text a store replaced or a kill blanked, the index
// agrees with the archive, no working copy or journal is left, no blank or
// copy is ever parked as a text, and the other data directory is as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/program.h"
#include "app/program_run.h"
#include "catalogue/shell_runner.h"
#include "entries/parked_texts.h"
#include "support/screen_model.h"
#include "search/text_archive.h"
#include "support/real_catalogue.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBlank = "...\r\n";
constexpr const char* kImported = "imported\n";
// Marks that it ran: from then on the typed text exists and must not be lost.
constexpr const char* kEditor = R"(sh -c 'echo typed >> "$0" && touch editor-ran')";

enum class Kind { kEditDescribed, kEditNew, kCopy, kMove, kKill, kImport, kExport };

struct KillCase {
  const char* name;
  Kind kind;
  std::vector<std::string> replies;  // the command's own
  bool in_second_directory;
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

// Text 12 of a directory, as stored before the command.
std::string old_text(const std::string& directory) { return directory + " twelve\n"; }

class InterruptedCommand : public ::testing::TestWithParam<KillCase> {
 protected:
  void SetUp() override {
    if (!tool_installed("zip") || !tool_installed("unzip")) GTEST_SKIP() << "zip and unzip must be installed";
    dir_.enter();
    make_catalogue();
  }

  // Two catalogues after SET, each with text 12 stored; everything else gone.
  void make_catalogue() {
    for (const auto& item : fs::directory_iterator(".")) fs::remove_all(item.path());
    for (const std::string directory : {"data", "two"}) {
      fs::create_directory(directory);
      std::string index = initialised_index();
      index.replace(11 * kRecordSize, kRecordSize, index_record('Y', "Twelve of " + directory));
      write_file(directory + "/KARVENT.KEY", index);
      write_file(directory + "/KILL.FIL", kBlank);
      write_file("12", old_text(directory));
      ASSERT_EQ(run_through_shell("zip -q " + directory + "/KARDATA 12 && rm 12").exit_status, 0);
    }
    std::string config;
    for (const char* line : {kEditor, "true", "unzip -o -qq", "zip -q", "", "", "data/", "two/", "", "", ""}) {
      config += std::string(line) + "\r\n";
    }
    write_file("KARVENT.CFG", config);
    write_file("in.txt", kImported);
  }

  std::string directory() const { return GetParam().in_second_directory ? "two" : "data"; }
  std::string other_directory() const { return GetParam().in_second_directory ? "data" : "two"; }

  // The catalogue started, the command run, and the process killed at its
  // k-th point; false where the command ended before it came to a k-th.
  bool killed_at(int k) {
    const pid_t child = ::fork();
    if (child == 0) {
      ScreenModel screen;
      PosixShellRunner shell(KARVENT_CMD_PATH);
      Program program{screen, shell};
      screen.type("n");
      if (GetParam().in_second_directory) {
        screen.type("dir");
        screen.type("2");
      }
      for (const std::string& reply : GetParam().replies) screen.type(reply);
      screen.type("q");
      int points = 0;
      program.on_transaction_step = [&](std::string_view point) {
        if (++points != k) return;
        std::ofstream("point") << point;
        ::kill(::getpid(), SIGKILL);
      };
      try {
        run_program(program);
      } catch (...) {
        std::_Exit(2);
      }
      std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the command did not end well; status " << status;
    return false;
  }

  // A new start in data directory 1, ended where it first waits: at the
  // message under the first main screen, or at the command prompt. Gives
  // back that message.
  std::string restart() {
    ScreenModel screen;
    PosixShellRunner shell(KARVENT_CMD_PATH);
    Program program{screen, shell};
    screen.type("n");
    try {
      run_program(program);
    } catch (const EndOfInput&) {
    }
    const std::string message = screen.row_trimmed(21);
    shut_down(program);
    return message;
  }

  static char status_of(const std::string& directory, int n) {
    return read_file(directory + "/KARVENT.KEY")[static_cast<size_t>(n - 1) * kRecordSize];
  }

  // Member n as the extract gives it; nothing where there is none.
  static std::optional<std::string> member(const std::string& directory, int n) {
    const std::optional<std::string> path = data_archive_file(directory + "/");
    if (!path) return std::nullopt;
    TextArchive archive;
    if (archive.open(*path)) return std::nullopt;
    std::string text;
    if (!archive.copy_text(n, [&text](std::string_view piece) { text += piece; })) return std::nullopt;
    return text;
  }

  // An active entry holds a text in the archive; an inactive one none, or
  // the blank.
  void expect_index_agrees(int n) {
    const std::string d = directory();
    const std::optional<std::string> text = member(d, n);
    if (status_of(d, n) == 'Y') {
      EXPECT_TRUE(text && *text != kBlank) << "entry " << n << " is active without its text";
    } else {
      EXPECT_TRUE(!text || *text == kBlank) << "entry " << n << " is inactive over a text: " << text.value_or("");
    }
  }

  void expect_put_right(const std::string& point) {
    SCOPED_TRACE("killed at " + point);
    const std::string d = directory();
    for (const std::string name : {"12", "30", "40", "12.record", "KARVENT.JNL", "KARVENT-P1.JNL"}) {
      EXPECT_FALSE(fs::exists(name)) << name << " was left in the working directory";
    }
    for (const int n : {12, 30, 40}) expect_index_agrees(n);
    for (const ParkedText& parked : parked_texts(d + "/")) {
      const std::string text = read_file(parked.path);
      EXPECT_TRUE(parked.record && parked.record->reason == ParkReason::kInterrupted) << parked.path;
      EXPECT_NE(text, kBlank) << "a blank was parked";
      EXPECT_NE(text, old_text(d)) << "an unchanged copy was parked";
    }
    const std::vector<ParkedText> parked12 = parked_texts_of(d + "/", 12);
    const std::optional<std::string> text12 = member(d, 12);
    const bool twelve_active = status_of(d, 12) == 'Y';
    switch (GetParam().kind) {
      case Kind::kEditDescribed:
        EXPECT_TRUE(twelve_active);
        if (fs::exists("editor-ran")) {
          EXPECT_TRUE(text12 == old_text(d) + "typed\n" || parked12.size() == 1) << "the typed text was lost";
        }
        if (text12 != old_text(d) + "typed\n") {
          EXPECT_EQ(text12, old_text(d));
          for (const ParkedText& parked : parked12) {
            EXPECT_EQ(read_file(parked.path), old_text(d) + "typed\n");
          }
        }
        break;
      case Kind::kEditNew: {
        const std::vector<ParkedText> parked30 = parked_texts_of(d + "/", 30);
        if (fs::exists("editor-ran")) {
          EXPECT_TRUE(status_of(d, 30) == 'Y' || parked30.size() == 1) << "the typed text was lost";
        }
        if (status_of(d, 30) != 'Y') {
          for (const ParkedText& parked : parked30) {
            EXPECT_EQ(read_file(parked.path), "typed\n");
          }
        } else {
          EXPECT_EQ(member(d, 30), "typed\n");
        }
        break;
      }
      case Kind::kCopy:
        EXPECT_TRUE(twelve_active);
        EXPECT_EQ(text12, old_text(d));
        if (status_of(d, 40) == 'Y') {
          EXPECT_EQ(member(d, 40), old_text(d));
        }
        break;
      case Kind::kMove:
        EXPECT_TRUE(twelve_active || status_of(d, 40) == 'Y') << "the text has no entry";
        if (twelve_active) {
          EXPECT_EQ(text12, old_text(d));
        }
        if (status_of(d, 40) == 'Y') {
          EXPECT_EQ(member(d, 40), old_text(d));
        }
        break;
      case Kind::kKill:
        if (twelve_active) {
          EXPECT_EQ(text12, old_text(d));
        }
        break;
      case Kind::kImport:
        if (status_of(d, 40) == 'Y') {
          EXPECT_EQ(member(d, 40), kImported);
        }
        EXPECT_EQ(read_file("in.txt"), kImported);
        break;
      case Kind::kExport:
        EXPECT_TRUE(twelve_active);
        EXPECT_EQ(text12, old_text(d));
        break;
    }
    EXPECT_TRUE(parked_texts_of(d + "/", 40).empty());
    EXPECT_TRUE(holds(d, old_text(d))) << "the text stored before the command was lost";
  }

  // The text is a member, parked, or a version of an entry of the directory.
  static bool holds(const std::string& directory, const std::string& text) {
    for (const int n : {12, 30, 40}) {
      if (member(directory, n) == text) return true;
    }
    for (const ParkedText& parked : parked_texts(directory + "/")) {
      if (read_file(parked.path) == text) return true;
    }
    const fs::path versions = directory + "/VERSIONS";
    if (!fs::exists(versions)) return false;
    for (const auto& item : fs::recursive_directory_iterator(versions)) {
      if (item.is_regular_file() && read_file(item.path()) == text) return true;
    }
    return false;
  }

  TempDir dir_;
};

TEST_P(InterruptedCommand, IsPutRightAtTheNextStartWhereverTheKillCame) {
  int k = 1;
  for (;; ++k) {
    make_catalogue();  // as it was, for each point
    const std::string other_index = read_file(other_directory() + "/KARVENT.KEY");
    const std::string other_archive = read_file(other_directory() + "/KARDATA.zip");
    if (!killed_at(k)) break;
    const std::string point = read_file("point");
    fs::remove("point");
    const std::string message = restart();
    // Once its journal is gone the command had ended: nothing is left to say.
    EXPECT_EQ(message.find(" was interrupted") != std::string::npos, point != "finished")
        << "killed at " << point << ": " << message;
    expect_put_right(point);
    EXPECT_EQ(restart(), "") << "killed at " << point << ": the next start said something again";
    EXPECT_EQ(read_file(other_directory() + "/KARVENT.KEY"), other_index);
    EXPECT_EQ(read_file(other_directory() + "/KARDATA.zip"), other_archive);
    EXPECT_FALSE(fs::exists(other_directory() + "/VERSIONS"));
  }
  EXPECT_GT(k, 4) << "the command passed too few points to be killed at";
}

const KillCase kCases[] = {
    {"EditOne", Kind::kEditDescribed, {"e", "12"}, false},
    {"EditTwo", Kind::kEditDescribed, {"e", "12"}, true},
    {"NewEntryOne", Kind::kEditNew, {"e", "30", "y", "Thirty"}, false},
    {"NewEntryTwo", Kind::kEditNew, {"e", "30", "y", "Thirty"}, true},
    {"CopyOne", Kind::kCopy, {"c", "12", "40"}, false},
    {"CopyTwo", Kind::kCopy, {"c", "12", "40"}, true},
    {"MoveOne", Kind::kMove, {"m", "12", "40"}, false},
    {"MoveTwo", Kind::kMove, {"m", "12", "40"}, true},
    {"KillOne", Kind::kKill, {"k", "12", "y"}, false},
    {"KillTwo", Kind::kKill, {"k", "12", "y"}, true},
    {"ImportOne", Kind::kImport, {"i", "in.txt", "40", "Imported"}, false},
    {"ImportTwo", Kind::kImport, {"i", "in.txt", "40", "Imported"}, true},
    {"ExportOne", Kind::kExport, {"x", "12", "out.txt"}, false},
    {"ExportTwo", Kind::kExport, {"x", "12", "out.txt"}, true},
};

INSTANTIATE_TEST_SUITE_P(Commands, InterruptedCommand, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return info.param.name; });

}  // namespace
}  // namespace karvent
