// SPDX-License-Identifier: MIT
// Putting back the records a command wrote gives the index file exactly the
// bytes it had before the command, its length included.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "entries/record_undo.h"
#include "support/catalogue_fixture.h"
#include "support/same_index.h"

namespace karvent {
namespace {

struct UndoCase {
  const char* name;
  size_t records_before;      // the file holds records 1 to this, "Y" "Old n"
  size_t torn_bytes;          // and this many bytes of the next record
  std::vector<int> written;   // in this order, each as "Y" "New"
  std::vector<int> put_back;  // in this order
  std::vector<int> kept;      // the written records that must stay "New"
};

void PrintTo(const UndoCase& c, std::ostream* out) { *out << c.name; }

class RecordUndoFile : public CatalogueFixture, public ::testing::WithParamInterface<UndoCase> {
 protected:
  static std::string old_record(size_t n) { return record('Y', "Old " + std::to_string(n)); }
};

TEST_P(RecordUndoFile, PutsBackExactlyWhatWasThere) {
  const UndoCase& c = GetParam();
  std::string before;
  for (size_t n = 1; n <= c.records_before; ++n) before += old_record(n);
  before += old_record(c.records_before + 1).substr(0, c.torn_bytes);
  write_file(index_path(), before);

  RecordUndo undo(program.index);
  for (const int n : c.written) undo.write(n, IndexRecord::of('Y', "New"));
  for (const int n : c.put_back) undo.put_back(n);

  std::string expected = before;
  for (const int n : c.kept) {
    const size_t offset = static_cast<size_t>(n - 1) * kRecordSize;
    if (expected.size() < offset + kRecordSize) expected.resize(offset + kRecordSize, '\0');
    expected.replace(offset, kRecordSize, record('Y', "New"));
  }
  EXPECT_PRED_FORMAT2(SameIndex, expected, index_bytes());
}

INSTANTIATE_TEST_SUITE_P(Files, RecordUndoFile,
                         ::testing::Values(UndoCase{"InsideTheFile", 50, 0, {12}, {12}, {}},
                                           UndoCase{"EmptyFileStaysEmpty", 0, 0, {12}, {12}, {}},
                                           UndoCase{"LengthenedFileShortenedAgain", 10, 0, {40}, {40}, {}},
                                           UndoCase{"TornEndKeptAsItWas", 10, 7, {11}, {11}, {}},
                                           UndoCase{"WrittenTwiceTheFirstBytesKept", 50, 0, {12, 12}, {12}, {}},
                                           UndoCase{"OneOfTwoBack", 50, 0, {12, 40}, {12}, {40}},
                                           // The kept record beyond the old end keeps the file long enough.
                                           UndoCase{"KeptRecordBeyondTheOldEnd", 10, 0, {40, 12}, {12}, {40}},
                                           UndoCase{"BothBackFirstWrittenFirst", 10, 0, {40, 12}, {40, 12}, {}},
                                           UndoCase{"BothBackFirstWrittenLast", 10, 0, {40, 12}, {12, 40}, {}},
                                           UndoCase{"NeverWrittenIsLeftAlone", 50, 0, {40}, {12}, {40}},
                                           UndoCase{"PutBackTwiceIsOnce", 10, 0, {40, 12}, {40, 40}, {12}}),
                         [](const ::testing::TestParamInfo<UndoCase>& info) { return info.param.name; });

TEST_F(RecordUndoFile, WritesTheRecordItIsGivenAndPutsBackTheOld) {
  put_record(12, 'Y', "Old");
  RecordUndo undo(program.index);
  undo.write(12, IndexRecord::of('N', "Wanted"));
  EXPECT_EQ(program.index.read_record(12).description().substr(0, 6), "Wanted");
  EXPECT_EQ(record_bytes(12), record('N', "Wanted"));
  undo.put_back(12);
  EXPECT_EQ(record_bytes(12), record('Y', "Old"));
}

}  // namespace
}  // namespace karvent
