// SPDX-License-Identifier: MIT
// The central directory read straight from the file must say what libzip
// says of the same archive, member for member, or say nothing and leave the
// archive to libzip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "search/text_archive.h"
#include "search/zip_directory.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace karvent {
namespace {

bool same_members(const std::vector<ArchiveMember>& a, const std::vector<ArchiveMember>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].number != b[k].number || a[k].index != b[k].index || a[k].link != b[k].link ||
        a[k].sum_known != b[k].sum_known || a[k].crc != b[k].crc || a[k].size != b[k].size) {
      return false;
    }
  }
  return true;
}

std::vector<ArchiveMember> libzip_members(const std::string& path) {
  TextArchive archive;
  EXPECT_FALSE(archive.open(path)) << path;
  return archive.members();
}

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

struct MadeArchive {
  const char* name;
  // Shell commands run in the test's folder that leave the archive a.zip.
  const char* commands;
};

class ZipDirectory : public ::testing::TestWithParam<MadeArchive> {
 protected:
  ZipDirectory() { folder_.enter(); }
  TempDir folder_;
};

std::string copied_by_libzip(const std::string& path, const ArchiveMember& member) {
  TextArchive archive;
  EXPECT_FALSE(archive.open(path));
  std::string bytes;
  EXPECT_FALSE(archive.copy_member(member.index, [&](std::string_view piece) { bytes += piece; }));
  return bytes;
}

std::optional<std::string> copied_straight(const std::string& path, const ArchiveMember& member) {
  std::string bytes;
  if (!copy_member_straight(path, member, [&](std::string_view piece) {
        bytes += piece;
        return true;
      })) {
    return std::nullopt;
  }
  return bytes;
}

TEST_P(ZipDirectory, GivesWhatLibzipGives) {
  run(GetParam().commands);
  const std::optional<std::vector<ArchiveMember>> read = zip_directory_members("a.zip");
  ASSERT_TRUE(read);
  EXPECT_TRUE(same_members(*read, libzip_members("a.zip")));
  for (const ArchiveMember& member : *read) {
    if (member.link) continue;
    EXPECT_EQ(copied_straight("a.zip", member), copied_by_libzip("a.zip", member)) << member.number;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ArchivesZipMakes, ZipDirectory,
    ::testing::Values(
        MadeArchive{"TextsAndOtherNames",
                    "printf 'one\\n' > 1 && printf 'x' > 12 && printf 'n' > notes.txt && "
                    "mkdir d && printf 'y' > d/13 && zip -q a.zip 1 12 notes.txt d/13"},
        MadeArchive{"AComment", "printf 'one\\n' > 1 && zip -q a.zip 1 && echo 'a comment' | zip -q -z a.zip"},
        MadeArchive{"ALinkKeptAsALink", "printf 'one\\n' > 1 && ln -s 1 2 && zip -q -y a.zip 1 2"},
        MadeArchive{"AnEmptyText", ": > 7 && zip -q a.zip 7"},
        MadeArchive{"StoredNotCompressed", "printf 'one\\n' > 1 && zip -q -0 a.zip 1"},
        MadeArchive{"LargerThanAPiece", "seq 1 100000 > 5 && head -c 300000 /dev/urandom > 6 && zip -q a.zip 5 6"}),
    [](const ::testing::TestParamInfo<MadeArchive>& info) { return std::string(info.param.name); });

TEST(ZipDirectoryNames, ANameHeldTwiceIsListedTwiceInItsPlaces) {
  TempDir folder;
  folder.enter();
  write_zip("a.zip", {{"16", "first\n"}, {"3", "three\n"}, {"16", "last\n"}});
  const std::optional<std::vector<ArchiveMember>> read = zip_directory_members("a.zip");
  ASSERT_TRUE(read);
  EXPECT_TRUE(same_members(*read, libzip_members("a.zip")));
  ASSERT_EQ(read->size(), 3u);
  EXPECT_EQ((*read)[2].index, 2u);
}

// Where this reader cannot vouch for the directory it says nothing, and the
// archive goes to libzip, which names what is wrong.
TEST(ZipDirectoryDoubts, SaysNothingOfWhatItCannotVouchFor) {
  TempDir folder;
  folder.enter();
  write_file("1", "one\n");
  run("zip -q good.zip 1");
  const std::string good = read_file("good.zip");
  // "12" made "1\0" in the directory: libzip and unzip read it as member 1.
  write_file("12", "twelve\n");
  run("zip -q twelve.zip 12");
  std::string zero_in_a_name = read_file("twelve.zip");
  zero_in_a_name[zero_in_a_name.rfind(std::string("PK\x01\x02", 4)) + 46 + 1] = '\0';
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"not a zip archive", "just some text that is long enough to hold an end record\n"},
      {"cut short", good.substr(0, good.size() - 10)},
      {"bytes before the archive (a self-extractor)", "#!/bin/sh\nexit 0\n" + good},
      {"bytes after the end record", good + "trailing"},
      {"two end records (an archive appended to another)", good + good},
      // The end record's comment holds another: libzip weighs both, and
      // may take the other (the fuzz corpus keeps an archive where it does).
      {"an end record in the comment",
       good.substr(0, good.size() - 2) + std::string("\x1a\0PK\x05\x06", 6) + std::string(22, 'x')},
      {"a zero byte in a member's name", zero_in_a_name},
  };
  for (const auto& made : cases) {
    write_file("a.zip", made.bytes);
    EXPECT_FALSE(zip_directory_members("a.zip")) << made.what;
  }
  run("zip -q -fz big.zip 1");  // Zip64 fields, as zip writes past 4 GiB
  if (read_file("big.zip").find(std::string("PK\x06\x06", 4)) != std::string::npos) {
    EXPECT_FALSE(zip_directory_members("big.zip")) << "Zip64";
  }
  EXPECT_FALSE(zip_directory_members("no-such.zip"));
  EXPECT_TRUE(zip_directory_members("good.zip"));
}

// What the straight reader cannot vouch for it does not hand on as read:
// the caller then asks libzip, from the start.
TEST(ZipDirectoryCopies, RefusesWhatItCannotReadWhole) {
  TempDir folder;
  folder.enter();
  write_zip("a.zip", {{"12", "MARKER and the rest of the text\n"}}, Compression::kStore);
  damage_file_at("a.zip", "MARKER");
  std::optional<std::vector<ArchiveMember>> read = zip_directory_members("a.zip");
  ASSERT_TRUE(read);
  EXPECT_FALSE(copied_straight("a.zip", read->front())) << "a CRC that does not fit";
  write_file("7", "secret\n");
  run("zip -q -P password b.zip 7");
  read = zip_directory_members("b.zip");
  ASSERT_TRUE(read);
  EXPECT_FALSE(copied_straight("b.zip", read->front())) << "encrypted";
  run("zip -q c.zip 7");
  read = zip_directory_members("c.zip");
  ASSERT_TRUE(read);
  int pieces = 0;
  EXPECT_FALSE(copy_member_straight("c.zip", read->front(), [&](std::string_view) { return ++pieces > 1; }))
      << "a writer that stops";
}

}  // namespace
}  // namespace karvent
