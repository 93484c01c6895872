// SPDX-License-Identifier: MIT
// Small files read and written in one piece: the catalogue's configuration
// and kill file, and the files --init and --from-dos make. Paths are UTF-8;
// every failure throws FatalError naming the path and the system's reason.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace karvent {

// FatalError for the errno `err` of `doing` ("read", "write", ...) `path`,
// its advice naming the path.
[[noreturn]] void throw_for_file(int err, const std::string& doing, const std::filesystem::path& path);

std::string read_whole_file(const std::filesystem::path& path);

// Opens the file for writing with `flags` besides (O_CREAT | O_TRUNC to
// make or replace it, O_CREAT | O_EXCL never to write over one), writes all
// of `bytes` and closes it. A disk that takes only part of them is full.
void write_whole_file(const std::filesystem::path& path, std::string_view bytes, int flags = O_CREAT | O_TRUNC,
                      mode_t mode = 0666);

// All of `bytes` to the open file `fd` of `path`.
void write_all_or_throw(int fd, std::string_view bytes, const std::filesystem::path& path);

}  // namespace karvent
