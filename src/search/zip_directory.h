// SPDX-License-Identifier: MIT
// The members of a zip archive read straight from its central directory,
// with one read of the directory and nothing unpacked: what the checks
// before and after every store ask (which members an entry has, their
// checksums). libzip reads the same directory, but makes each entry its
// own objects and dates as it opens an archive: some 1.6 ms for 999
// members, asked up to four times by one command.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/text_archive.h"

namespace karvent {

// Every member named by an entry number, in the archive's order, as
// TextArchive::members() gives them. Nothing where the file is not a plain
// single-part zip archive this reader can vouch for (Zip64, a directory
// that does not add up): libzip is then asked, and says what is wrong.
// libzip may refuse more than this (a local header that differs from the
// directory): the members are those the directory names, which is what
// unzip extracts by, and a member read goes to libzip, which says so.
std::optional<std::vector<ArchiveMember>> zip_directory_members(const std::string& path);

// Member `member` of that list read straight from the archive, stored or
// deflated, in pieces handed to `put` (which says false to stop): true once
// every byte was handed on and they came to the size and CRC-32 the
// directory gives. False where this reader cannot (another method,
// encryption, no zlib) or the bytes do not add up; the caller then asks
// libzip, which reads it or says why not, from the start.
bool copy_member_straight(const std::string& path, const ArchiveMember& member,
                          const std::function<bool(std::string_view)>& put);

}  // namespace karvent
