// The texts of a data archive converted from code page 437 to UTF-8 through
// the real unzip and zip, run as programs with argument vectors and never
// through a shell. The archive is copied into a work directory under a name
// of the program's own, its texts are taken out there and converted, the
// converted ones are put back into that copy with their names and time
// stamps, the copy is tested, and only then does it take the archive's
// place.
//
// Paths here are UTF-8.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace karvent {

struct ArchiveTexts {
  std::filesystem::path archive;  // relative to the working directory
  std::filesystem::path work;     // this archive's own work directory
  int texts = 0;                  // the members looked at
  std::vector<std::string> converted;
  int already_utf8 = 0;
  std::vector<std::string> left_alone;  // not a text, or not named as the catalogue names members

  bool changes() const { return !converted.empty(); }
};

// Takes the texts of `archive` out into `work` (a fresh directory) and
// converts them there, showing "text n of N" on `progress`. The archive
// itself is not touched.
ArchiveTexts convert_archive_texts(const std::filesystem::path& archive, const std::filesystem::path& work,
                                   std::ostream& progress);

// Puts the converted texts back into the work copy, tests it, and replaces
// the archive with it. Throws FatalError, the archive untouched, when
// either program fails.
void put_converted_texts_back(const ArchiveTexts& texts);

}  // namespace karvent
