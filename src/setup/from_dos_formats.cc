// SPDX-License-Identifier: MIT
#include "setup/from_dos_formats.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_descriptor.h"
#include "base/whole_files.h"

namespace karvent {
namespace {

constexpr std::size_t kBytesLookedAt = 32;
constexpr unsigned char kArcMark = 0x1A;
constexpr unsigned char kLastArcMethod = 0x14;

bool is_lha_method(std::string_view method) {
  return method.size() == 5 && method[0] == '-' && method[4] == '-' &&
         (method.substr(1, 2) == "lh" || method.substr(1, 2) == "lz");
}

unsigned char byte_at(std::string_view bytes, std::size_t at) {
  return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
}

}  // namespace

ArchiveFormat format_of_bytes(std::string_view bytes) {
  if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06") || bytes.starts_with("PK\x07\x08")) {
    return ArchiveFormat::kZip;
  }
  if (byte_at(bytes, 0) == 0x60 && byte_at(bytes, 1) == 0xEA) return ArchiveFormat::kArj;
  if (bytes.size() >= 7 && is_lha_method(bytes.substr(2, 5))) return ArchiveFormat::kLha;
  if (bytes.starts_with("ZOO ") || (byte_at(bytes, 20) == 0xDC && byte_at(bytes, 21) == 0xA7 &&
                                    byte_at(bytes, 22) == 0xC4 && byte_at(bytes, 23) == 0xFD)) {
    return ArchiveFormat::kZoo;
  }
  // An ARC archive is a run of members, each after the mark and its method;
  // an empty one is the mark and the end method 0 alone.
  if (byte_at(bytes, 0) == kArcMark && byte_at(bytes, 1) <= kLastArcMethod && bytes.size() >= 2) {
    return ArchiveFormat::kArc;
  }
  return ArchiveFormat::kUnknown;
}

ArchiveFormat format_of_archive(const std::filesystem::path& archive) {
  const FileDescriptor fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) throw_for_file(errno, "read", archive);
  std::string bytes(kBytesLookedAt, '\0');
  ssize_t got;
  do {
    got = ::read(fd.get(), bytes.data(), bytes.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw_for_file(errno, "read", archive);
  bytes.resize(static_cast<std::size_t>(got));
  return format_of_bytes(bytes);
}

std::string_view format_name(ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::kZip:
      return "zip";
    case ArchiveFormat::kArj:
      return "ARJ";
    case ArchiveFormat::kLha:
      return "LHA";
    case ArchiveFormat::kArc:
      return "ARC";
    case ArchiveFormat::kZoo:
      return "ZOO";
    case ArchiveFormat::kUnknown:
      break;
  }
  return "unknown";
}

// The format's own program first where it is installed: it reads the
// dates that the Linux port of ARJ writes, which 7zz takes for DOS dates.
std::optional<Extractor> extractor_for(ArchiveFormat format, const std::filesystem::path& archive,
                                       const std::filesystem::path& directory, const ProgramFinder& find) {
  const std::string from = archive.string();
  const std::string into = directory.string();
  const Extractor seven{"7zz", {"x", "-y", "-bd", "-bso0", "-bsp0", "-o" + into, "--", from}};
  switch (format) {
    case ArchiveFormat::kArj:
      // arj takes the directory as a last word ending in "/", and reads no
      // option after "-".
      if (find("arj")) return Extractor{"arj", {"x", "-y", "-i", from, into + "/"}};
      if (find("7zz")) return seven;
      return std::nullopt;
    case ArchiveFormat::kLha:
      if (find("lha")) return Extractor{"lha", {"xfq2w=" + into, from}};
      if (find("7zz")) return seven;
      return std::nullopt;
    case ArchiveFormat::kArc:
      // nomarch extracts into the working directory it is started in.
      if (find("nomarch")) return Extractor{"nomarch", {"-U", from}};
      return std::nullopt;
    case ArchiveFormat::kZip:
    case ArchiveFormat::kZoo:
    case ArchiveFormat::kUnknown:
      break;
  }
  return std::nullopt;
}

std::string missing_tool_advice(ArchiveFormat format) {
  const std::string package = format == ArchiveFormat::kArc ? "nomarch" : "7zip";
  return "Install " + package + " (sudo apt-get install " + package + "), then run karvent --from-dos again.";
}

}  // namespace karvent
