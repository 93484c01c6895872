// SPDX-License-Identifier: MIT
#include "entries/record_undo.h"

#include <algorithm>

namespace karvent {

void RecordUndo::write(int n) {
  const bool known = std::any_of(kept_.begin(), kept_.end(), [n](const Kept& kept) { return kept.n == n; });
  if (!known) {
    // The buffer holds what the caller wants written; the file's bytes are
    // read through it and the wanted record put back before the write.
    const IndexRecord wanted = index_.record();
    index_.read(n);
    kept_.push_back({n, index_.record(), false});
    index_.set_record(wanted);
  }
  index_.write(n);
}

void RecordUndo::put_back(int n) {
  const auto kept = std::find_if(kept_.begin(), kept_.end(), [n](const Kept& k) { return k.n == n; });
  if (kept == kept_.end() || kept->put_back) return;
  index_.set_record(kept->before);
  index_.write(n);
  kept->put_back = true;
  index_.shorten_to(length_still_needed());
}

off_t RecordUndo::length_still_needed() const {
  off_t length = size_before_;
  for (const Kept& kept : kept_) {
    if (!kept.put_back) length = std::max(length, static_cast<off_t>(kept.n) * kRecordSize);
  }
  return length;
}

}  // namespace karvent
