// SPDX-License-Identifier: MIT
#include "support/zip_writer.h"

#include <zip.h>

#include <stdexcept>

#include "support/temp_dir.h"

namespace karvent {

void write_zip(const std::filesystem::path& path, const std::vector<MemberToWrite>& members, Compression compression) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot make " + path.string());
  for (const MemberToWrite& member : members) {
    zip_source_t* source = zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) throw std::runtime_error("cannot add " + member.name);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             compression == Compression::kStore ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path.string());
}

void damage_file_at(const std::filesystem::path& path, const std::string& marker) {
  std::string bytes = read_file(path);
  const size_t at = bytes.find(marker);
  if (at == std::string::npos) throw std::runtime_error(marker + " is not in " + path.string());
  bytes[at] ^= 0x20;
  write_file(path, bytes);
}

}  // namespace karvent
