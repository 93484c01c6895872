// SPDX-License-Identifier: MIT
// The archivers a DOS catalogue may have been kept with, told apart by the
// first bytes of the archive rather than by its name, and the Linux
// programs that take each apart.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/from_dos_config.h"

namespace karvent {

enum class ArchiveFormat { kZip, kArj, kLha, kArc, kZoo, kUnknown };

ArchiveFormat format_of_bytes(std::string_view first_bytes);
ArchiveFormat format_of_archive(const std::filesystem::path& archive);

// "zip", "ARJ", "LHA", "ARC", "ZOO", "unknown".
std::string_view format_name(ArchiveFormat format);

// How to take every member of an archive of that format out into a
// directory, with the tool found first; nothing where no tool for it is
// installed (see `missing_tool_advice`). Not for zip, ZOO or unknown.
struct Extractor {
  std::string program;
  std::vector<std::string> arguments;  // the archive and directory included
};
std::optional<Extractor> extractor_for(ArchiveFormat format, const std::filesystem::path& archive,
                                       const std::filesystem::path& directory, const ProgramFinder& find);

// "Install 7zip (sudo apt-get install 7zip), then run karvent --from-dos again."
std::string missing_tool_advice(ArchiveFormat format);

}  // namespace karvent
