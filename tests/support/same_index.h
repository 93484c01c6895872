// SPDX-License-Identifier: MIT
// Comparing a whole index file with what it should hold. Printing two
// 31 KB strings says nothing a reader can use; this names the records that
// differ, each as the 31 bytes expected and found, so that a failure shows
// at once which entry a command touched that it should not have (or missed).
//
//   EXPECT_PRED_FORMAT2(SameIndex, expected_bytes, index_bytes());
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "index/index_file.h"
#include "support/printed_text.h"

namespace karvent {

// How long an index is, in records and the bytes of a last, broken one.
inline std::string index_length(size_t bytes) {
  std::string text = std::to_string(bytes) + " bytes (" + std::to_string(bytes / kRecordSize) + " records";
  if (bytes % kRecordSize != 0) text += " and " + std::to_string(bytes % kRecordSize) + " bytes more";
  return text + ")";
}

// A gtest predicate formatter: success when the two indexes are the same
// bytes; otherwise their lengths if those differ, and the first few records
// that differ, numbered as the entries are. A record one index lacks is
// shown as "(none)", a broken last record as the bytes there are.
//
// SameIndexFrom{500} compares a part of an index that starts with the record
// of entry 500, so that the records it names are the entries' numbers.
struct SameIndexFrom {
  int first_record;

  ::testing::AssertionResult operator()(const char* expected_expression, const char* found_expression,
                                        std::string_view expected, std::string_view found) const {
    if (expected == found) return ::testing::AssertionSuccess();
    constexpr int kRecordsShown = 10;
    auto failure = ::testing::AssertionFailure();
    failure << "the index " << found_expression << " differs from " << expected_expression << ":";
    if (expected.size() != found.size()) {
      failure << "\n  lengths: expected " << index_length(expected.size()) << ", found " << index_length(found.size());
    }
    const auto record_of = [](std::string_view bytes, size_t offset) {
      return offset < bytes.size() ? quoted_text(bytes.substr(offset, kRecordSize)) : std::string("(none)");
    };
    int differing = 0;
    const size_t longer = std::max(expected.size(), found.size());
    for (size_t offset = 0; offset < longer; offset += kRecordSize) {
      const std::string_view expected_record = offset < expected.size() ? expected.substr(offset, kRecordSize) : "";
      const std::string_view found_record = offset < found.size() ? found.substr(offset, kRecordSize) : "";
      if (expected_record == found_record) continue;
      if (++differing <= kRecordsShown) {
        failure << "\n  record " << first_record + static_cast<int>(offset / kRecordSize) << ": expected "
                << record_of(expected, offset) << " found " << record_of(found, offset);
      }
    }
    if (differing > kRecordsShown) failure << "\n  and " << differing - kRecordsShown << " more";
    return failure;
  }
};

inline ::testing::AssertionResult SameIndex(const char* expected_expression, const char* found_expression,
                                            std::string_view expected, std::string_view found) {
  return SameIndexFrom{1}(expected_expression, found_expression, expected, found);
}

}  // namespace karvent
