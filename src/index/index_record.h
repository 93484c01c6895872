// SPDX-License-Identifier: MIT
// The index's format, and the only place that knows it: 999 records of 31
// bytes, record n at (n - 1) * 31, each
//
//   byte 0       status flag, "Y" active or "N" inactive
//   bytes 1-30   description, blank-padded, no terminator
//
// A record past the end of the file, or one never written, reads as 31 zero
// bytes: an unwritten record, which is neither "Y" nor "N".
#pragma once

#include <sys/types.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karvent {

constexpr int kCapacity = 999;  // the highest entry number
constexpr int kDescriptionWidth = 30;
constexpr std::string_view kNotUsedDescription = "...... Not used";

// One entry's record, as the file holds it.
class IndexRecord {
 public:
  static constexpr size_t kSize = 31;

  IndexRecord() = default;  // unwritten
  // Exactly kSize bytes; nothing for any other length.
  static std::optional<IndexRecord> from_bytes(std::string_view bytes);
  // The record of status `status` and `description` (blank-padded, cut at 30).
  static IndexRecord of(char status, std::string_view description);
  // "N" and "...... Not used", as SET, K and M leave an entry.
  static IndexRecord not_used() { return of('N', kNotUsedDescription); }

  char status() const { return bytes_[0]; }
  bool active() const { return status() == 'Y'; }
  bool inactive() const { return status() == 'N'; }
  bool unwritten() const;
  // The full 30 characters, padding included.
  std::string description() const { return std::string(description_field()); }
  // The same, read in place: for a record that outlives the view (the list
  // page reads 36 of them for every main screen).
  std::string_view description_field() const& { return std::string_view(bytes_.data() + 1, kDescriptionWidth); }
  std::string_view description_field() const&& = delete;

  void set_status(char flag) { bytes_[0] = flag; }
  // Left-aligned, padded with blanks, a longer text cut to 30.
  void set_description(std::string_view text);

  std::string_view bytes() const { return std::string_view(bytes_.data(), bytes_.size()); }
  bool operator==(const IndexRecord&) const = default;

 private:
  std::array<char, kSize> bytes_{};
};

// The record's size, for those that look at the file's bytes (the tests).
constexpr int kRecordSize = static_cast<int>(IndexRecord::kSize);

// Where the file holding records 1 to n ends.
off_t end_of_record(int n);

// A whole index file's bytes read as its 999 records, the ones past its end
// unwritten (a longer file's rest is not the index's).
std::vector<IndexRecord> parse_index(std::string_view bytes);
// The most an index file holds.
constexpr size_t kIndexFileSize = static_cast<size_t>(kCapacity) * IndexRecord::kSize;

// The bytes of an index whose every entry is "...... Not used".
std::string not_used_index();

}  // namespace karvent
