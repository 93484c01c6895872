// SPDX-License-Identifier: MIT
#include "index/index_record.h"

#include <algorithm>

namespace karvent {

// Turns index bytes into fixed-size records and back. parse_index walks the file at the offsets
// end_of_record gives and has from_bytes copy each slice, while not_used_index joins the bytes of
// one record built through the setters. A default record is all zeros, so a slot that parse_index
// never fills reads as unwritten.
std::optional<IndexRecord> IndexRecord::from_bytes(std::string_view bytes) {
  if (bytes.size() != kSize) return std::nullopt;
  IndexRecord record;
  std::copy(bytes.begin(), bytes.end(), record.bytes_.begin());
  return record;
}

IndexRecord IndexRecord::of(char status, std::string_view description) {
  IndexRecord record;
  record.set_status(status);
  record.set_description(description);
  return record;
}

bool IndexRecord::unwritten() const {
  return std::all_of(bytes_.begin(), bytes_.end(), [](char c) { return c == '\0'; });
}

void IndexRecord::set_description(std::string_view text) {
  const size_t kept = std::min(text.size(), static_cast<size_t>(kDescriptionWidth));
  // The whole field is blanked first, so a shorter text leaves no tail of the old one. `text` must
  // not view this record's own bytes: the fill would wipe them before the copy.
  std::fill(bytes_.begin() + 1, bytes_.end(), ' ');
  std::copy_n(text.begin(), kept, bytes_.begin() + 1);
}

off_t end_of_record(int n) { return static_cast<off_t>(n) * static_cast<off_t>(IndexRecord::kSize); }

std::vector<IndexRecord> parse_index(std::string_view bytes) {
  std::vector<IndexRecord> records(kCapacity);
  for (int n = 1; n <= kCapacity; ++n) {
    // Record n starts where record n - 1 ends: record 1 at 0, record 2 at 31.
    const size_t at = static_cast<size_t>(end_of_record(n - 1));
    if (at + IndexRecord::kSize > bytes.size()) {
      // A record the file ends inside of: its bytes as far as they go.
      if (at < bytes.size()) {
        std::string partial(bytes.substr(at));
        // from_bytes takes only the full size, so the tail is filled with zeros: of a 40-byte
        // file, record 2 has 9 bytes and 22 zeros.
        partial.resize(IndexRecord::kSize, '\0');
        records[static_cast<size_t>(n - 1)] = *IndexRecord::from_bytes(partial);
      }
      break;
    }
    records[static_cast<size_t>(n - 1)] = *IndexRecord::from_bytes(bytes.substr(at, IndexRecord::kSize));
  }
  return records;
}

std::string not_used_index() {
  const IndexRecord record = IndexRecord::not_used();
  std::string bytes;
  bytes.reserve(kIndexFileSize);
  for (int n = 1; n <= kCapacity; ++n) bytes.append(record.bytes());
  return bytes;
}

}  // namespace karvent
