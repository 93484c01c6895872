// SPDX-License-Identifier: MIT
// The real shell runner and karvent-cmd: a text run in a given directory
// names its files there, and the catalogue's own directory stays as it is.
#include "catalogue/shell_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

class ShellRunnerIn : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.enter();
    fs::create_directories("work");
    fs::create_directories("tools");
    fs::copy_file(KARVENT_CMD_PATH, "tools/karvent-cmd");
  }

  TempDir dir;
};

TEST_F(ShellRunnerIn, RunsTheTextInTheDirectoryGiven) {
  const struct {
    const char* name;
    std::string interpreter;
    std::string directory;
    const char* deleted;
    const char* kept;
  } cases[] = {
      {"here", KARVENT_CMD_PATH, "", "a", "work/a"},
      {"in a directory", KARVENT_CMD_PATH, "work", "work/a", "a"},
      {"in a directory named absolutely", KARVENT_CMD_PATH, (dir.path() / "work").string(), "work/a", "a"},
      // as COMSPEC may name it, from the catalogue's directory
      {"by an interpreter named by a relative path", "tools/karvent-cmd", "work", "work/a", "a"},
  };
  for (const auto& c : cases) {
    for (const char* name : {"a", "work/a"}) write_file(name, "x");
    PosixShellRunner shell(c.interpreter);
    EXPECT_EQ(shell.run_in(c.directory, "DEL a"), 0) << c.name;
    EXPECT_FALSE(fs::exists(c.deleted)) << c.name;
    EXPECT_TRUE(fs::exists(c.kept)) << c.name;
    EXPECT_EQ(fs::current_path(), dir.path()) << c.name;
  }
}

}  // namespace
}  // namespace karvent
