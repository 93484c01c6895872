// SPDX-License-Identifier: MIT
#include "entries/record_undo.h"

#include <algorithm>

namespace karvent {

// Saves a record's old content before its first write, so that a failed command can restore
// records singly and shorten the index; later writes must not replace the saved content.
void RecordUndo::write(int n, const IndexRecord& record) {
  const bool known = std::any_of(kept_.begin(), kept_.end(), [n](const Kept& kept) { return kept.n == n; });
  if (!known) kept_.push_back({n, index_.read_record(n), false});
  index_.write_record(n, record);
}

void RecordUndo::put_back(int n) {
  const auto kept = std::find_if(kept_.begin(), kept_.end(), [n](const Kept& k) { return k.n == n; });
  if (kept == kept_.end() || kept->put_back) return;
  index_.write_record(n, kept->before);
  kept->put_back = true;
  // The mark is set first, so this record no longer holds the length up.
  index_.shorten_to(length_still_needed());
}

off_t RecordUndo::length_still_needed() const {
  off_t length = size_before_;
  for (const Kept& kept : kept_) {
    // Records still standing as written must not be cut off.
    if (!kept.put_back) length = std::max(length, end_of_record(kept.n));
  }
  return length;
}

}  // namespace karvent
