// SPDX-License-Identifier: MIT
#include "support/zip_writer.h"

#include <zip.h>

#include <stdexcept>

#include "support/temp_dir.h"

namespace karvent {

namespace {

// A name of the same length that no member has: libzip refuses a name
// twice, so a second one is written under this and put right afterwards.
std::string stand_in(const std::string& name, int k) {
  std::string text(name.size(), '\x7f');
  // The digits of k go in lowest first, each as a byte from 0x01 to 0x0a, and the rest stays 0x7f:
  // k = 12 with a four-byte name gives 03 02 7f 7f.
  for (size_t at = 0; at < text.size() && k > 0; ++at, k /= 10) text[at] = static_cast<char>('\x01' + k % 10);
  return text;
}

// Reads from the highest byte down, so the bytes 34 12 give 0x1234. A read past the end throws,
// through at().
unsigned little_endian(const std::string& bytes, size_t at, int size) {
  unsigned value = 0;
  for (int k = size - 1; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(bytes.at(at + k));
  return value;
}

// Each stand-in's name field, in the central directory and in its local
// header, given the real name of the same length.
void rename_in_place(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& renames) {
  std::string bytes = read_file(path);
  // The end record comes after the members and the central directory, so the search runs from the
  // back. It holds the entry count at 10 and the directory's offset at 16.
  const size_t end_record = bytes.rfind("PK\x05\x06");
  const unsigned entries = little_endian(bytes, end_record + 10, 2);
  size_t entry = little_endian(bytes, end_record + 16, 4);
  for (unsigned k = 0; k < entries; ++k) {
    const unsigned name_length = little_endian(bytes, entry + 28, 2);
    const unsigned extra_length = little_endian(bytes, entry + 30, 2);
    const unsigned comment_length = little_endian(bytes, entry + 32, 2);
    const size_t local = little_endian(bytes, entry + 42, 4);
    const std::string name = bytes.substr(entry + 46, name_length);
    for (const auto& [standing_in, real] : renames) {
      if (name != standing_in) continue;
      // Both names have the same length, so no offset or length stored in the archive changes.
      bytes.replace(entry + 46, name_length, real);
      bytes.replace(local + 30, name_length, real);
    }
    // An entry is 46 fixed bytes and three variable fields: a five-byte name with no extra field
    // or comment takes 51.
    entry += 46 + name_length + extra_length + comment_length;
  }
  write_file(path, bytes);
}

}  // namespace

void write_zip(const std::filesystem::path& path, const std::vector<MemberToWrite>& members, Compression compression) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot make " + path.string());
  std::vector<std::pair<std::string, std::string>> renames;  // stand-in, name
  for (const MemberToWrite& member : members) {
    std::string name = member.name;
    // This also finds members added earlier in this loop, before anything is on disk.
    if (zip_name_locate(archive, name.c_str(), ZIP_FL_ENC_RAW) >= 0) {
      name = stand_in(name, static_cast<int>(renames.size()) + 1);
      renames.emplace_back(name, member.name);
    }
    // The 0 leaves the buffer with the caller: libzip reads it in zip_close, so `members` must
    // stay unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) throw std::runtime_error("cannot add " + member.name);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             compression == Compression::kStore ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  // The file is written here, so the renaming can only follow it.
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path.string());
  if (!renames.empty()) rename_in_place(path, renames);
}

void damage_file_at(const std::filesystem::path& path, const std::string& marker) {
  std::string bytes = read_file(path);
  const size_t at = bytes.find(marker);
  if (at == std::string::npos) throw std::runtime_error(marker + " is not in " + path.string());
  // Flips one bit, 'A' to 'a' for example, so the file keeps its length.
  bytes[at] ^= 0x20;
  write_file(path, bytes);
}

}  // namespace karvent
