// SPDX-License-Identifier: MIT
#include "support/catalogue_fixture.h"

#include <filesystem>
#include <fstream>

#include "app/data_directory_switch.h"
#include "entries/versions_folder.h"

namespace karvent {

// Sets up a program over a temporary working directory and lets a test write and read its index
// and version files directly. The constructor enters the directory, fills in the settings in
// memory and enters data directory 1. Records are counted from 1 and laid end to end, a layout the
// record writers and readers share.
CatalogueFixture::CatalogueFixture() {
  // Entered first, because the relative "data" below must land in the temporary directory.
  dir.enter();
  std::filesystem::create_directory("data");
  program.config_lines = {"editor", "viewer", "unzip -o -qq", "zip -q", "", "", "data/", "two/", "", "", ""};
  // Directory numbers and config line numbers both count from 1, hence k + 1 and the - 1.
  for (int k = 0; k < kDataDirectoryCount; ++k)
    program.data_directories[k] = program.config_lines[config_line_of(k + 1) - 1];
  enter_data_directory(program, 1);
}

std::string CatalogueFixture::record(char status, const std::string& description) {
  std::string bytes(1, status);
  bytes += description;
  bytes.resize(kRecordSize, ' ');
  return bytes;
}

std::string CatalogueFixture::index_path() const { return (dir.path() / "data" / "KARVENT.KEY").string(); }

void CatalogueFixture::put_record(int n, char status, const std::string& description) {
  // in | out neither creates nor empties the file, so the index must exist already and its other
  // records stay.
  std::fstream file(index_path(), std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(n - 1) * kRecordSize);
  file << record(status, description);
}

void CatalogueFixture::put_all_inactive() {
  std::string bytes;
  for (int n = 1; n <= kCapacity; ++n) bytes += record('N', std::string(kNotUsedDescription));
  write_file(index_path(), bytes);
}

std::string CatalogueFixture::record_bytes(int n) const {
  std::string bytes = index_bytes();
  const size_t offset = static_cast<size_t>(n - 1) * kRecordSize;
  // substr would throw for an offset beyond the size.
  std::string result = offset < bytes.size() ? bytes.substr(offset, kRecordSize) : "";
  result.resize(kRecordSize, '\0');
  return result;
}

std::string CatalogueFixture::index_bytes() const { return read_file(index_path()); }

void CatalogueFixture::type(const std::vector<std::string>& replies) {
  for (const std::string& reply : replies) screen.type(reply);
}

std::vector<std::string> CatalogueFixture::versions_of(int n) const {
  std::vector<std::string> texts;
  for (const std::string& name : version_names(versions_folder("data/", n))) {
    texts.push_back(read_file("data/VERSIONS/" + std::to_string(n) + "/" + name));
  }
  return texts;
}

}  // namespace karvent
