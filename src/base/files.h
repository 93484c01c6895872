// SPDX-License-Identifier: MIT
// Small questions about files and the one loop that writes a buffer out,
// shared by both programs.
#pragma once

#include <sys/stat.h>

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

}  // namespace karvent
