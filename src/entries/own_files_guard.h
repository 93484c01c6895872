// SPDX-License-Identifier: MIT
// X must never write over a file the catalogue itself depends on: the
// index, the kill file or the data archive of any of the five data
// directories, a text parked in one of their folders of unstored texts,
// or the configuration file. The outgoing name is resolved the
// way karvent-cmd's COPY resolves its target, so that every way of naming
// such a file (another case, a DOS path with backslashes, "..", a symlink,
// a directory that gets the working copy's name inside it) is caught before
// anything runs.
#pragma once

#include <string>
#include <string_view>

namespace karvent {

struct Program;

// True when copying the working copy of entry n to `outgoing_name` (code
// page 437, as typed) would write one of the catalogue's own files.
bool names_an_own_file(const Program& program, std::string_view outgoing_name, int n);

// True when `outgoing_name` is the working copy n itself ("5", "./5", a
// directory that puts it there): the DEL that ends X would remove the export.
bool names_its_working_copy(std::string_view outgoing_name, int n);
std::string working_copy_refusal(std::string_view outgoing_name, int n);

// "   <name> is one of the catalogue's own files.", the name shortened to
// its end where the whole line would not leave room for " ENTER? ".
std::string own_file_refusal(std::string_view outgoing_name);

}  // namespace karvent
