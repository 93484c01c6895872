// SPDX-License-Identifier: MIT
// An archive read where its headers lie, never whole: what --from-dos
// reads the member lists of zip, ARJ, LHA and ARC archives from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/file_descriptor.h"
#include "base/files.h"  // little_endian, for the readers of each format

namespace karvent {

// Throws FatalError: "`archive` is damaged: it cannot be read as
// `what`: `why`."
[[noreturn]] void throw_damaged_archive(const std::filesystem::path& archive, std::string_view what,
                                        const std::string& why);

class ArchiveFile {
 public:
  // `what`: "a zip archive", "an LHA archive", ..., for its errors.
  ArchiveFile(const std::filesystem::path& path, std::string_view what);
  std::uint64_t size() const { return size_; }
  // Exactly `length` bytes at `offset`; an archive that ends before them
  // is damaged.
  std::string read(std::uint64_t offset, std::uint64_t length) const;
  // Up to `length` bytes, fewer at the end of the file.
  std::string read_some(std::uint64_t offset, std::uint64_t length) const;
  [[noreturn]] void damaged(const std::string& why) const;
  int fd() const { return fd_.get(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::string what_;
  FileDescriptor fd_;
  std::uint64_t size_ = 0;
};

}  // namespace karvent
