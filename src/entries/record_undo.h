// SPDX-License-Identifier: MIT
// The index records one command writes, kept as they were before it began,
// so that a command whose store or copy failed can give each record back its
// exact bytes: a failed edit or import then leaves the catalogue as it was.
#pragma once

#include <sys/types.h>

#include <vector>

#include "index/index_file.h"

namespace karvent {

class RecordUndo {
 public:
  // Made before the command's first write: the index's length now is the
  // one a put-back returns to.
  explicit RecordUndo(IndexFile& index) : index_(index), size_before_(index.size()) {}

  // Writes `record` as record n, keeping first the bytes the file held
  // there (zero bytes past its end) the first time n is written.
  void write(int n, const IndexRecord& record);

  // Record n as it was before the command; where the command lengthened
  // the file, its old length back, unless a record the command wrote and
  // keeps lies beyond it. Nothing for a record the command never wrote.
  void put_back(int n);

 private:
  struct Kept {
    int n = 0;
    IndexRecord before{};
    bool put_back = false;
  };

  off_t length_still_needed() const;

  IndexFile& index_;
  off_t size_before_;
  std::vector<Kept> kept_;
};

}  // namespace karvent
