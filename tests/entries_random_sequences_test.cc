// SPDX-License-Identifier: MIT
// Seeded random sequences of E, V, C, M, K, I and X on a few entries, with
// an archiver, an editor and COPY that fail at random and kills at random
// (in a child process, at any point of a command's transaction or inside a
// tool), each followed by the next start's replay. Against a model of every
// text a user typed or imported: after each step every one is in the
// archive, parked, or dropped into VERSIONS/, unless a later store or kill
// the user asked for replaced it; the index agrees with the archive; no
// working copy or journal is left; no blank is ever parked.
//
// (An entry the user made active over the blank, and left as it was, is
// active with the blank as its text, as a new text left empty would be.)
//
// The archiver is a folder of files (data/KARDATA.d/12), so that another
// archiver's archive is what the replay judges, by what its extract makes
// in a private folder. A failure prints the seed, which replays it exactly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/data_directory_switch.h"
#include "app/interrupted_commands.h"
#include "catalogue/program.h"
#include "catalogue/shell_runner.h"
#include "entries/entry_commands.h"
#include "entries/parked_texts.h"
#include "entries/versions_folder.h"
#include "support/screen_model.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBlank = "...\r\n";
constexpr int kEntries = 4;         // few, so that commands meet each other's texts
constexpr int kCommandsEach = 8;    // commands in one sequence
constexpr int kSequencesEach = 25;  // sequences in one test

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

void copy_whole(const fs::path& from, const fs::path& to) {
  const fs::path beside = to.string() + ".part";
  fs::copy_file(from, beside, fs::copy_options::overwrite_existing);
  fs::rename(beside, to);
}

// The tools of a user's configuration, done in the test's own process: an
// archive that is a folder of members, an editor that appends a line no
// other edit wrote (and logs the text it leaves), COPY and DEL. Each tool
// fails now and then, and the process is killed now and then.
class FakeTools : public ShellRunner {
 public:
  FakeTools(std::mt19937& random, std::string log) : random_(random), log_(std::move(log)) {}

  int run(const std::string& text) override { return act(".", text); }
  int run_in(const std::string& directory, const std::string& text) override { return act(directory, text); }

  double failing = 0.1;
  double killing = 0.03;

 private:
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  void maybe_killed() {
    if (chance(killing)) ::kill(::getpid(), SIGKILL);
  }

  int act(const std::string& directory, const std::string& text) {
    maybe_killed();
    const std::vector<std::string> words = words_of(text);
    const fs::path here(directory);
    const std::string& tool = words.at(0);
    if (tool == "viewer") return 0;
    if (tool == "DEL") {
      const std::string name = words.at(1);
      if (name.ends_with(".*")) {
        for (const auto& item : fs::directory_iterator(here)) {
          const std::string file = item.path().filename().string();
          if (file == name.substr(0, name.size() - 2) || file.starts_with(name.substr(0, name.size() - 1))) {
            fs::remove(item.path());
          }
        }
        return 0;
      }
      return fs::remove(here / name) ? 0 : 1;
    }
    if (chance(failing)) return 1;
    if (tool == "fake-extract") {
      const fs::path member = here / (words.at(1) + ".d") / words.at(2);
      if (!fs::exists(member)) return 11;
      copy_whole(member, here / words.at(2));
      return 0;
    }
    if (tool == "fake-store") {
      const fs::path folder = here / (words.at(1) + ".d");
      if (!fs::exists(here / words.at(2))) return 12;
      fs::create_directories(folder);
      copy_whole(here / words.at(2), folder / words.at(2));
      maybe_killed();
      return 0;
    }
    if (tool == "editor") {
      const fs::path file = here / words.at(1);
      std::string written = fs::exists(file) ? read_file(file) : "";
      written += "edit " + std::to_string(random_()) + "\n";
      std::ofstream(log_, std::ios::app) << words.at(1) << " " << written.size() << "\n" << written;
      write_file(file, written);
      maybe_killed();
      return 0;
    }
    if (tool == "COPY") {
      if (!fs::exists(here / words.at(1))) return 1;
      const fs::path target = here / words.at(2);
      copy_whole(here / words.at(1), fs::is_directory(target) ? target / fs::path(words.at(1)).filename() : target);
      return 0;
    }
    return 127;
  }

  std::mt19937& random_;
  std::string log_;
};

// The screen of a step's command, which notes where the user let a store
// replace a text of which no version could be kept.
class AnsweringScreen : public ScreenModel {
 public:
  static constexpr std::pair<std::string_view, std::string_view> kLettingGo[] = {
      {"No version of ", "Replace it anyway?"}};

  explicit AnsweringScreen(std::string notes) : notes_(std::move(notes)) {}

  std::string read_line() override {
    const std::string reply = ScreenModel::read_line();
    const std::string question = row_trimmed(21);
    if (reply != "Y" && reply != "y") return reply;
    for (const auto& [before, after] : kLettingGo) {
      const size_t at = question.find(before);
      if (at != std::string::npos && question.find(after) != std::string::npos) {
        std::ofstream(notes_, std::ios::app) << std::stoi(question.substr(at + before.size())) << "\n";
      }
    }
    return reply;
  }

 private:
  std::string notes_;
};

// Every text the catalogue may hold, where it lies now.
struct World {
  std::map<int, std::string> members;  // entry -> text
  std::map<int, char> status;          // entry -> flag
  std::multiset<std::string> kept;     // parked and dropped texts
};

class RandomSequences : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    work_.enter();
    log_ = (io_.path() / "produced").string();
    notes_ = (io_.path() / "replaced unkept").string();
  }

  // A catalogue of two texts and two entries not used.
  void make_catalogue() {
    for (const auto& item : fs::directory_iterator(".")) fs::remove_all(item.path());
    fs::create_directories("data/KARDATA.d");
    std::string index;
    for (int n = 1; n <= kEntries; ++n)
      index += record(n <= 2 ? 'Y' : 'N', n <= 2 ? "Text " + std::to_string(n) : "...... Not used");
    write_file("data/KARVENT.KEY", index);
    write_file("data/KILL.FIL", kBlank);
    for (int n = 1; n <= 2; ++n)
      write_file("data/KARDATA.d/" + std::to_string(n), "first text of " + std::to_string(n) + "\n");
    write_file("in.txt", "imported text\n");
  }

  static std::string record(char status, const std::string& description) {
    std::string bytes(1, status);
    bytes += description;
    bytes.resize(kRecordSize, ' ');
    return bytes;
  }

  void configure(Program& program) {
    program.config_lines = {"editor", "viewer", "fake-extract", "fake-store", "", "", "data/", "", "", "", ""};
    for (int k = 0; k < kDataDirectoryCount; ++k) program.data_directories[k] = program.config_lines[6 + k];
  }

  World look() const {
    World world;
    const std::string index = read_file("data/KARVENT.KEY");
    for (int n = 1; n <= kEntries; ++n) {
      const size_t at = static_cast<size_t>(n - 1) * kRecordSize;
      world.status[n] = at < index.size() ? index[at] : '\0';
      const fs::path member = "data/KARDATA.d/" + std::to_string(n);
      if (fs::exists(member)) world.members[n] = read_file(member);
    }
    for (const ParkedText& parked : parked_texts("data/")) world.kept.insert(read_file(parked.path));
    if (fs::exists("data/VERSIONS")) {
      for (const auto& item : fs::recursive_directory_iterator("data/VERSIONS")) {
        if (item.is_regular_file()) world.kept.insert(read_file(item.path()));
      }
    }
    return world;
  }

  static bool holds(const World& world, const std::string& text) {
    if (world.kept.count(text) > 0) return true;
    for (const auto& [n, member] : world.members) {
      if (member == text) return true;
    }
    return false;
  }

  // The entries whose text the user let a store replace, unkept, in this step.
  std::set<int> replaced_unkept() {
    std::set<int> entries;
    std::ifstream in(notes_);
    for (int n = 0; in >> n;) entries.insert(n);
    fs::remove(notes_);
    return entries;
  }

  // The texts the editor left in this step, taken from its log.
  std::vector<std::string> produced() {
    std::vector<std::string> texts;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      std::istringstream head(line);
      std::string entry;
      size_t size = 0;
      head >> entry >> size;
      std::string text(size, '\0');
      in.read(text.data(), static_cast<std::streamsize>(size));
      texts.push_back(text);
    }
    fs::remove(log_);
    return texts;
  }

  // One command with random answers in a child process, killed or not.
  void run_one(std::mt19937& random) {
    const int n = 1 + static_cast<int>(random() % kEntries);
    const int m = 1 + static_cast<int>((n + random() % (kEntries - 1)) % kEntries);
    const int which = static_cast<int>(random() % 7);
    const std::uint32_t child_seed = random();
    std::vector<std::string> replies;
    void (*command)(Program&) = nullptr;
    switch (which) {
      case 0:
        command = edit_entry;
        replies = {std::to_string(n)};
        break;
      case 1:
        command = view_entry;
        replies = {std::to_string(n)};
        break;
      case 2:
        command = copy_entry;
        replies = {std::to_string(n), std::to_string(m)};
        break;
      case 3:
        command = move_entry;
        replies = {std::to_string(n), std::to_string(m)};
        break;
      case 4:
        command = kill_entry;
        replies = {std::to_string(n), "y"};
        break;
      case 5:
        command = import_file;
        replies = {"in.txt", std::to_string(n), "Imported"};
        break;
      default:
        command = export_entry;
        replies = {std::to_string(n), "out.txt"};
        break;
    }
    // Whatever else is asked (a parked text, a description, an empty text,
    // a message's Enter) gets one of the answers a user gives.
    const char* answers[] = {"Y", "N", "D", "", "y", "Notes"};
    for (int k = 0; k < 12; ++k) replies.push_back(answers[random() % 6]);
    step_ = "command " + std::to_string(which) + ", answers";
    for (const std::string& reply : replies) step_ += " '" + reply + "'";
    const pid_t child = ::fork();
    if (child == 0) {
      std::mt19937 child_random(child_seed);
      AnsweringScreen screen(notes_);
      FakeTools tools(child_random, log_);
      Program program{screen, tools};
      configure(program);
      if (program.working_directory_lock.take(LockHolder::kCatalogue)) std::_Exit(4);
      enter_data_directory(program, 1);
      for (const std::string& reply : replies) screen.type(reply);
      program.on_transaction_step = [&](std::string_view) {
        if (std::uniform_real_distribution<double>(0, 1)(child_random) < 0.04) ::kill(::getpid(), SIGKILL);
      };
      try {
        command(program);
      } catch (const EndOfInput&) {
        std::_Exit(3);  // the input ended at a question
      }
      std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3)))
        << "the command failed: status " << status;
  }

  // The next start: every interrupted command put right.
  void restart() {
    ScreenModel screen;
    std::mt19937 calm(0);
    FakeTools tools(calm, log_);
    tools.failing = 0;
    tools.killing = 0;
    Program program{screen, tools};
    configure(program);
    ASSERT_FALSE(program.working_directory_lock.take(LockHolder::kCatalogue));
    put_right_interrupted_commands(program);
    enter_data_directory(program, 1);
  }

  // Every text held before the step and every text typed in it is held
  // after it: a text the user's own store replaced, or a kill blanked, was
  // kept as a version first. Only a parked text edited and stored may
  // vanish, as the start of the text typed from it, and a member the user
  // let go when no version of it could be kept.
  void expect_sound(const World& before, const World& after, const std::vector<std::string>& typed,
                    const std::set<int>& let_go) {
    for (const auto& name : {"KARVENT.JNL", "KARVENT-P1.JNL", "1", "2", "3", "4"}) {
      EXPECT_FALSE(fs::exists(name)) << name << " was left";
    }
    // An active entry has its member (the blank too, where the user left
    // a text made from it as it was); an inactive one may keep a text.
    for (int n = 1; n <= kEntries; ++n) {
      if (after.status.at(n) == 'Y') {
        EXPECT_EQ(after.members.count(n), 1u) << "entry " << n << " is active without a member";
      }
    }
    EXPECT_EQ(after.kept.count(kBlank), 0u) << "a blank was kept as a text";
    for (const std::string& text : typed) EXPECT_TRUE(holds(after, text)) << "a typed text was lost: " << text;
    std::vector<std::string> held(before.kept.begin(), before.kept.end());
    for (const auto& [n, member] : before.members) {
      if (let_go.count(n) == 0) held.push_back(member);
    }
    for (const std::string& text : held) {
      if (text == kBlank || holds(after, text)) continue;
      const bool edited_on =
          std::any_of(typed.begin(), typed.end(), [&](const std::string& t) { return t.starts_with(text); });
      EXPECT_TRUE(edited_on) << "a text was lost: " << text;
    }
  }

  void run_sequence(std::uint32_t seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    make_catalogue();
    std::mt19937 random(seed);
    for (int step = 0; step < kCommandsEach && !HasFailure(); ++step) {
      const World before = look();
      run_one(random);
      SCOPED_TRACE("step " + std::to_string(step) + ": " + step_);
      restart();
      expect_sound(before, look(), produced(), replaced_unkept());
    }
  }

  TempDir work_;
  TempDir io_;
  std::string log_;
  std::string notes_;  // the entries the user let a store replace unkept
  std::string step_;   // the command and answers of the step, for a failure
};

TEST_P(RandomSequences, NeverLoseATextTheUserDidNotReplace) {
  for (int k = 0; k < kSequencesEach && !HasFailure(); ++k) {
    run_sequence(static_cast<std::uint32_t>(GetParam() * 1000 + k));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSequences, ::testing::Range(1, 9));

}  // namespace
}  // namespace karvent
