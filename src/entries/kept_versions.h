// SPDX-License-Identifier: MIT
// Every text a store replaces or blanks is kept first, as a version in
// <data dir>VERSIONS/N/ (versions_folder.h names them), so that no store can
// lose a text, whatever a user or a fault does.
//
// The member is kept before the command's first change: read in place from
// a zip archive, byte for byte and with no size cap, or, for another
// archiver, as its configured extract makes it in a private folder of the
// working directory. Each version is written under a temporary name,
// synced and renamed into place, and its folder synced. A member equal to
// the newest version is not kept twice, and no member, nothing kept. After
// the command, where the member is still byte for byte the version just
// kept (nothing was replaced), that version goes again.
#pragma once

#include <optional>
#include <string>

#include "base/crc32.h"

namespace karvent {

struct Program;

// The version a command kept, to be taken back where nothing replaced it.
struct KeptVersion {
  int n = 0;
  std::string path;  // code page 437
  TextSum sum;
};

// Keeps member n of the current data directory. Where it cannot be read or
// the version cannot be written (a damaged member, a full disk), the
// message line asks "No version of 12 can be kept (disk full). Replace it
// anyway? Y/N": false for anything but Y, and the command then ends with
// nothing changed and nothing run. `kept` is set where a new version was
// written.
bool keep_version(Program& program, int n, std::optional<KeptVersion>& kept);

// Every member named n, by its place in the archive (a name held twice),
// kept as versions; nothing asked where one cannot be.
void keep_every_member_named(Program& program, int n);

// After the command: the version goes where member n is still the same.
void take_back_where_unchanged(Program& program, const std::optional<KeptVersion>& kept);

}  // namespace karvent
