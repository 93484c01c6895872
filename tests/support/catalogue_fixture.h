// SPDX-License-Identifier: MIT
// A catalogue ready for a command: a temporary working directory with a
// data directory "data/", the index open there, the screen model and the
// recording shell runner in place of the terminal and the interpreter.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/program.h"
#include "support/recording_shell_runner.h"
#include "support/screen_model.h"
#include "support/temp_dir.h"

namespace karvent {

class CatalogueFixture : public ::testing::Test {
 protected:
  CatalogueFixture();

  // Record n written straight into the index file, bypassing the program.
  void put_record(int n, char status, const std::string& description);
  // SET's result: all 999 records inactive.
  void put_all_inactive();
  // The 31 bytes of record n as the file holds them (zero bytes past its end).
  std::string record_bytes(int n) const;
  std::string index_bytes() const;
  std::string index_path() const;
  // "Y" + description padded to 30.
  static std::string record(char status, const std::string& description);
  // Replies for the next prompts, in order.
  void type(const std::vector<std::string>& replies);
  // The texts kept in data/VERSIONS/n/, oldest first.
  std::vector<std::string> versions_of(int n) const;

  TempDir dir;
  ScreenModel screen;
  RecordingShellRunner shell;
  Program program{screen, shell};
};

}  // namespace karvent
