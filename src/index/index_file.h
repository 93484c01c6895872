// The index file: one 31-byte record per entry, record n at (n - 1) * 31.
//
//   byte 0       status flag, "Y" active or "N" inactive
//   bytes 1-30   description, blank-padded, no terminator
//
// All access goes through one record buffer. Reads past the end of the file
// give zero bytes (an unwritten record); writes go straight to the file.
// Every failure throws FatalError with the catalogue's error number.
#pragma once

#include <sys/types.h>

#include <array>
#include <string>
#include <string_view>

namespace karvent {

constexpr int kRecordSize = 31;
constexpr int kDescriptionWidth = 30;
constexpr std::string_view kIndexFileName = "KARVENT.KEY";
constexpr std::string_view kNotUsedDescription = "...... Not used";

class IndexFile {
 public:
  IndexFile() = default;
  ~IndexFile() { close(); }
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  // Opens for reading and writing, creating the file when it is missing;
  // where that is refused, for writing only, then for reading only.
  void open(const std::string& path);
  void close();
  bool is_open() const { return fd_ >= 0; }

  // n from 1 to 999: every caller has brought it into range.
  void read(int n);
  // A full disk fails with 61; a record it took only part of is cut off
  // again where it extended the file.
  void write(int n);

  char status() const { return record_[0]; }
  // The full 30 characters, padding included.
  std::string description() const { return std::string(record_.data() + 1, kDescriptionWidth); }
  void set_status(char flag) { record_[0] = flag; }
  // Left-aligned, padded with blanks, a longer text cut to 30.
  void set_description(std::string_view text);
  // An inactive entry as SET, K and M leave it: "N" and "...... Not used".
  void set_not_used() {
    set_status('N');
    set_description(kNotUsedDescription);
  }

  const std::array<char, kRecordSize>& record() const { return record_; }

 private:
  void cut_off_torn_record(off_t record_start, ssize_t written);

  int fd_ = -1;
  std::array<char, kRecordSize> record_{};
};

}  // namespace karvent
