// SPDX-License-Identifier: MIT
// The data archive read in place, read-only, by the catalogue itself (not
// through the archiver): the texts that F searches and --show prints. It is
// never written, and no shell command runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/problem.h"

struct zip;

namespace karvent {

// A text larger than this is not searched: no note comes near it, and the
// whole text is held in memory while it is searched.
constexpr std::uint64_t kLargestSearchedText = std::uint64_t{64} << 20;

// The data archive of the data directory `prefix` (code page 437), as a
// UTF-8 path: the zip
// archive KARDATA.zip in any case, else a file the user's own archiver made
// (KARDATA, or KARDATA with any extension); nothing where there is none,
// before the first text is stored.
std::optional<std::string> data_archive_file(std::string_view prefix);

// A member that was not read, and why (UTF-8).
struct SkippedText {
  int number = 0;
  std::string cause;
};

// A member named by an entry number, as the archive's directory gives it.
struct ArchiveMember {
  int number = 0;
  std::uint64_t index = 0;  // its place in the archive
  bool link = false;        // a symbolic link, not a text
  bool sum_known = false;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  // Where its bytes lie and how they are packed, as the central directory
  // says (read straight from the file; libzip's list leaves it unknown).
  struct Stored {
    bool known = false;
    std::uint64_t header_at = 0;
    std::uint64_t packed_size = 0;
    int method = 0;
    bool encrypted = false;
  } stored;
};

class TextArchive {
 public:
  TextArchive() = default;
  ~TextArchive();
  TextArchive(const TextArchive&) = delete;
  TextArchive& operator=(const TextArchive&) = delete;

  // Opens `path` (UTF-8) for reading. Where it is not a zip archive, or one
  // too damaged to list its members, the problem names the cause (UTF-8). A
  // file that cannot be read at all throws FatalError.
  std::optional<Problem> open(const std::string& path);

  // Every member named by an entry number, in the archive's order.
  std::vector<ArchiveMember> members();

  // Gives every member named by an entry number that `wanted` takes, in
  // the archive's order, to `take`, whole. Of a name held twice, the last
  // is read, as the extract gives it; a link is no text and is passed
  // over. A damaged member, and one larger than kLargestSearchedText, goes
  // to `skipped` instead.
  void read_texts(const std::function<bool(int)>& wanted, const std::function<void(int, std::string_view)>& take,
                  std::vector<SkippedText>& skipped);

  // The member at `index` (its place, from members()) in pieces, as stored,
  // to `take`; where it is damaged, the problem says why.
  std::optional<Problem> copy_member(std::uint64_t index, const std::function<void(std::string_view)>& take);

  // Member `number` in pieces, as stored, to `take`: the last of that
  // name, as the extract gives it. False where the archive holds none (or
  // only a link); a damaged one throws FatalError once its cause is known.
  bool copy_text(int number, const std::function<void(std::string_view)>& take);

 private:
  // The last member of each entry number that is a text.
  std::vector<ArchiveMember> last_texts();
  // The member at `index` into buffer_, or why it could not be.
  std::optional<Problem> read_member(std::uint64_t index);
  std::string archive_cause();
  [[noreturn]] void throw_damaged(int number, const std::string& cause) const;

  ::zip* zip_ = nullptr;
  std::string path_;
  std::string buffer_;  // the text being read, kept for the next
  size_t length_ = 0;   // of the text in buffer_
};

// Whether the file at `path` (UTF-8) is a whole zip archive, every member
// listed where its directory says.
bool is_whole_zip_archive(const std::string& path);

// The entry number a member's name gives ("12"), or nothing.
std::optional<int> entry_number_of_member(std::string_view name);

}  // namespace karvent
