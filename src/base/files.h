// SPDX-License-Identifier: MIT
// Small questions about files, the one loop that writes a buffer out and
// the one that reads a piece at a place, shared by both programs.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace karvent {

// Anything at the path, a dangling symbolic link included.
bool exists(const std::string& path);

// A directory at the path, or a symbolic link to one.
bool is_directory(const std::string& path);

// The same file: one device, one inode.
bool same_file(const struct stat& a, const struct stat& b);

// The working directory's path as the system gives it (UTF-8 on Linux);
// nothing where it cannot be told (removed, or unreadable above).
std::optional<std::string> working_directory();

// Writes every byte, going on after interruptions and short writes. False
// with errno set when a write fails; a write that takes nothing counts as a
// full disk (ENOSPC).
bool write_all(int fd, std::string_view bytes);

// Reads up to `count` bytes at `offset` into `into`, going on after
// interruptions and short reads, and stopping at the end of the file: how
// many it read, or nothing with errno set when a read fails.
std::optional<std::size_t> read_at(int fd, char* into, std::size_t count, std::uint64_t offset);

// The unsigned number of `width` bytes (at most 8) at `at`, lowest byte
// first, as the zip, ARJ, LHA and ARC formats store their numbers.
constexpr std::uint64_t little_endian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t k = width; k-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
  return value;
}

}  // namespace karvent
