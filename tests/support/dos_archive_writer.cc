// SPDX-License-Identifier: MIT
#include "support/dos_archive_writer.h"

namespace karvent {
namespace {

using namespace std::string_literals;

// Builds LHA, ARC and ARJ archives in memory by joining header fields and member bytes as strings,
// the contents stored uncompressed. The three public functions write a header and the contents for
// each member in the order given, then an end mark. Numbers go through le(), low byte first, so
// 258 in two bytes is 02 01.
std::string le(std::uint64_t value, int width) {
  std::string bytes;
  for (int k = 0; k < width; ++k) bytes += static_cast<char>((value >> (8 * k)) & 0xFF);
  return bytes;
}

// Works bit by bit with the reflected polynomial 0xA001, starting at 0 and not inverting the
// result, as LHA and ARC expect.
std::uint16_t crc16(const std::string& bytes) {
  std::uint16_t crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// Unlike crc16, starts with all bits set and inverts the result; ARJ uses it for both headers and
// contents.
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

std::string dos_stamp() { return le(kWrittenDosTime, 2) + le(kWrittenDosDate, 2); }

// The folder and the name, apart: "old/8" is "old" and "8".
std::pair<std::string, std::string> split(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  // A name starting with "../" or "/" stays whole, so the path reaches the name field as given.
  if (slash == std::string::npos || name.starts_with("../") || name.starts_with('/')) return {"", name};
  return {name.substr(0, slash), name.substr(slash + 1)};
}

std::string extended(unsigned char type, const std::string& data) {
  return static_cast<char>(type) + data;  // its size stands before it
}

std::string lha_member(const DosMemberToWrite& member, int level) {
  const std::string size = le(member.bytes.size(), 4);
  if (level == 2) {
    auto [folder, name] = split(member.name);
    for (char& c : folder) c = c == '/' ? '\xff' : c;
    // The 0x00 header must come first: its two zero bytes hold the place of the header CRC,
    // written at offset 27 below.
    std::vector<std::string> headers{extended(0x00, "\0\0"s), extended(0x01, name)};
    if (!folder.empty()) headers.push_back(extended(0x02, folder + '\xff'));
    std::string tail;
    // Each size counts its own two bytes: the name "8" makes a 2-byte header, so its size is 4.
    for (const std::string& header : headers) tail += le(header.size() + 2, 2) + header;
    tail += le(0, 2);
    // The first size stands in the fixed part.
    std::string fixed = "-lh0-" + size + size + le(static_cast<std::uint64_t>(kWrittenUnixTime), 4) + "\x20\x02"s +
                        le(crc16(member.bytes), 2) + "U";
    // Two zero bytes hold the place of the total size, so header.size() already counts them.
    std::string header = le(0, 2) + fixed + tail;
    header.replace(0, 2, le(header.size(), 2));
    // Computed once the size is filled in and while the CRC's own field is still zero.
    const std::uint16_t crc = crc16(header);
    header.replace(27, 2, le(crc, 2));  // the data of the first extended header
    return header + member.bytes;
  }
  auto [folder, name] = level == 1 ? split(member.name) : std::pair<std::string, std::string>{"", member.name};
  std::string tail;
  if (!folder.empty()) {
    for (char& c : folder) c = c == '/' ? '\xff' : c;
    const std::string header = extended(0x02, folder + '\xff');
    tail = header + le(0, 2);
  }
  // Level 1 counts the extended headers in this size: the folder "old" adds 7 bytes, the type,
  // three letters, 0xff and the closing zero size. At level 0 the tail is empty.
  const std::string stored = le(member.bytes.size() + tail.size(), 4);
  std::string base = "-lh0-" + stored + size + dos_stamp() + "\x20"s + static_cast<char>(level) +
                     static_cast<char>(name.size()) + name + le(crc16(member.bytes), 2);
  if (level == 1) base += "M" + le(tail.size(), 2);
  unsigned sum = 0;
  for (const char c : base) sum += static_cast<unsigned char>(c);
  // The size and the checksum take one byte each and cover base alone, not themselves.
  std::string header(1, static_cast<char>(base.size()));
  header += static_cast<char>(sum & 0xFF);
  return header + base + tail + member.bytes;
}

std::string arj_header(const std::string& basic) {
  return "\x60\xea"s + le(basic.size(), 2) + basic + le(crc32(basic), 4) + le(0, 2);
}

// sizes_and_crc must be 12 bytes long for the part to come to the 30 (0x1e) its first byte states.
// The s suffix keeps zero bytes, at which a plain literal would end.
std::string arj_fixed(unsigned char flags, unsigned char type, const std::string& sizes_and_crc) {
  return "\x1e\x0b\x01\x00"s + static_cast<char>(flags) + "\x00"s + static_cast<char>(type) + "\x00"s + dos_stamp() +
         sizes_and_crc + "\x00\x00\x20\x00\x00\x00"s;
}

}  // namespace

std::string lha_archive(const std::vector<DosMemberToWrite>& members, int level) {
  std::string archive;
  for (const DosMemberToWrite& member : members) archive += lha_member(member, level);
  return archive + '\0';
}

std::string arc_archive(const std::vector<DosMemberToWrite>& members) {
  std::string archive;
  for (const DosMemberToWrite& member : members) {
    std::string padded = member.name;
    // A name of up to 12 characters keeps a closing zero in the 13-byte field.
    padded.resize(13, '\0');
    // The date goes before the time here, the reverse of dos_stamp().
    archive += "\x1a\x02"s + padded + le(member.bytes.size(), 4) + le(kWrittenDosDate, 2) + le(kWrittenDosTime, 2) +
               le(crc16(member.bytes), 2) + le(member.bytes.size(), 4) + member.bytes;
  }
  return archive + "\x1a\x00"s;
}

std::string arj_archive(const std::vector<DosMemberToWrite>& members, unsigned char archive_flags,
                        unsigned char member_flags) {
  // The archive's own header, type 2, precedes the members; the two zeros end its name and an
  // empty comment.
  std::string archive = arj_header(arj_fixed(archive_flags, 2, std::string(12, '\0')) + "KARDATA.ARJ\0\0"s);
  for (const DosMemberToWrite& member : members) {
    const std::string size = le(member.bytes.size(), 4);
    archive +=
        arj_header(arj_fixed(member_flags, 0, size + size + le(crc32(member.bytes), 4)) + member.name + '\0' + '\0') +
        member.bytes;
  }
  // A header size of zero marks the end.
  return archive + "\x60\xea\x00\x00"s;
}

}  // namespace karvent
