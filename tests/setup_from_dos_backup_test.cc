// SPDX-License-Identifier: MIT
// The files --from-dos changes are kept first in one backup folder and then
// replaced whole.
#include "setup/from_dos_backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// Masking with 07777 drops the file type and keeps the permission, set-id and sticky bits, so the
// result compares directly with an octal mode such as 0640.
mode_t mode_of(const fs::path& path) {
  struct stat info;
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Twenty years back, so a copy stamped with the time of copying could not pass for one that kept
// the time.
fs::file_time_type an_old_time() { return fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20); }

class FromDosBackup : public testing::Test {
 protected:
  void SetUp() override { dir.enter(); }
  TempDir dir;
};

TEST_F(FromDosBackup, OneFolderKeepsEachFileAsItWasUnderItsOwnPath) {
  fs::create_directories("notes");
  write_file("karvent.cfg", "EDIT\r\n");
  // The length is given because the bytes hold a zero, where a plain C string would end; 15 is the
  // 14 bytes written here and the literal's closing zero.
  write_file("notes/KARDATA.ZIP", std::string("PK\3\4\0 and more", 15));
  ::chmod("notes/KARDATA.ZIP", 0640);
  fs::last_write_time("notes/KARDATA.ZIP", an_old_time());

  BackupFolder backup;
  // Constructing the object makes no folder yet; the name is checked only after files are kept.
  EXPECT_FALSE(backup.made());
  backup.keep("karvent.cfg");
  backup.keep("notes/KARDATA.ZIP");
  ASSERT_EQ(backup.name(), "from-dos-backup");
  EXPECT_EQ(read_file("from-dos-backup/karvent.cfg"), "EDIT\r\n");
  EXPECT_EQ(read_file("from-dos-backup/notes/KARDATA.ZIP"), read_file("notes/KARDATA.ZIP"));
  EXPECT_EQ(mode_of("from-dos-backup/notes/KARDATA.ZIP"), 0640u);
  EXPECT_EQ(fs::last_write_time("from-dos-backup/notes/KARDATA.ZIP"), fs::last_write_time("notes/KARDATA.ZIP"));
}

TEST_F(FromDosBackup, AnEarlierBackupIsNeverWrittenInto) {
  write_file("karvent.cfg", "now\r\n");
  fs::create_directory("from-dos-backup");
  write_file("from-dos-backup/karvent.cfg", "the first run's\r\n");
  // A plain file takes a name as much as a folder does: with the first name and -2 both in use, -3
  // is next.
  write_file("from-dos-backup-2", "a file of that name");

  BackupFolder backup;
  backup.keep("karvent.cfg");
  EXPECT_EQ(backup.name(), "from-dos-backup-3");
  EXPECT_EQ(read_file("from-dos-backup/karvent.cfg"), "the first run's\r\n");
  EXPECT_EQ(read_file("from-dos-backup-3/karvent.cfg"), "now\r\n");
}

TEST_F(FromDosBackup, AReplacedFileKeepsItsModeAndNothingIsLeftBesideIt) {
  fs::create_directories("notes");
  write_file("notes/karvent.cfg", "old\r\n");
  ::chmod("notes/karvent.cfg", 0600);
  replace_file("notes/karvent.cfg", "new\r\n");
  EXPECT_EQ(read_file("notes/karvent.cfg"), "new\r\n");
  EXPECT_EQ(mode_of("notes/karvent.cfg"), 0600u);
  // A directory iterator skips "." and "..", so a count of 1 means the replaced file alone, with
  // no temporary file left.
  EXPECT_EQ(std::distance(fs::directory_iterator("notes"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace karvent
