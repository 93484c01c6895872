// SPDX-License-Identifier: MIT
// What a data directory text may be. It is a prefix joined directly with
// the catalogue's file names, and it goes into command texts that the shell
// reads, so a text that cannot name a Linux directory, or that the shell
// would expand even inside double quotes, is refused before it becomes
// current.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karvent {

// A drive letter ("C:") or a backslash: a path written for DOS.
bool is_dos_path(std::string_view directory);

// `$`, a backquote or `"`: the shell would expand them inside the double
// quotes that the forms put a path in.
bool holds_shell_expansion(std::string_view directory);


// The advice of the fatal error exit, or the message line of DIR, for data
// directory k whose text is `directory`.
std::vector<std::string> dos_path_advice(int k, std::string_view directory);
std::vector<std::string> shell_expansion_advice(int k, std::string_view directory);
std::string shell_expansion_message(int k);
std::vector<std::string> missing_directory_advice(int k, std::string_view directory, bool not_a_directory);

// Where the directory of `prefix` + a file name is not there (or is not a
// directory): the path the system would have to find, in code page 437;
// nothing where it is there.
struct MissingDirectory {
  std::string path;
  bool not_a_directory = false;
};
std::optional<MissingDirectory> missing_directory(std::string_view prefix);

}  // namespace karvent
