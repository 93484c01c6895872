// SPDX-License-Identifier: MIT
#include "search/zip_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "base/crc32.h"
#include "base/file_descriptor.h"
#include "base/files.h"
#include "search/zlib_library.h"

namespace karvent {
namespace {

// Reads a zip archive's central directory with plain file reads and unpacks single members, giving
// up as soon as something does not add up. zip_directory_members finds the end record in the
// file's tail, reads the directory it points to and walks the entries. copy_member_straight takes
// one member of that list, follows its local header to the packed bytes and sums them as they
// pass. Both open the path anew, so only the member record links them.
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr size_t kEndSize = 22;
constexpr size_t kEntrySize = 46;
constexpr size_t kLongestComment = 0xffff;
constexpr int kUnixSystem = 3;  // the high byte of "version made by"

std::uint32_t u16(std::string_view bytes, size_t at) { return static_cast<std::uint32_t>(little_endian(bytes, at, 2)); }
std::uint32_t u32(std::string_view bytes, size_t at) { return static_cast<std::uint32_t>(little_endian(bytes, at, 4)); }

// Exactly `count` bytes at `at`, or false.
bool read_whole_piece(int fd, std::string& into, std::uint64_t at, size_t count) {
  into.resize(count);
  const std::optional<size_t> got = read_at(fd, into.data(), count, at);
  return got && *got == count;
}

// Where the directory lies and how many entries it has, from the end
// record: the one whose comment reaches exactly to the end of the file.
// Where the tail holds another end record (one in a comment, a file
// appended to an archive), libzip weighs them all, and may take another:
// this reader then says nothing.
struct Directory {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
  std::uint32_t entries = 0;
};

std::optional<Directory> find_directory(int fd, std::uint64_t file_size) {
  if (file_size < kEndSize) return std::nullopt;
  // At most 22 + 65535 = 65557 bytes: the comment's length is a 16-bit field, so an end record
  // that closes the file cannot begin earlier.
  const size_t tail_size = static_cast<size_t>(std::min<std::uint64_t>(file_size, kEndSize + kLongestComment));
  const std::uint64_t tail_start = file_size - tail_size;
  std::string tail;
  if (!read_whole_piece(fd, tail, tail_start, tail_size)) return std::nullopt;
  const auto is_end_record = [&tail](size_t at) { return u32(tail, at) == kEndSignature; };
  size_t end_records = 0;
  for (size_t at = 0; at + kEndSize <= tail_size; ++at) end_records += is_end_record(at) ? 1 : 0;
  if (end_records != 1) return std::nullopt;
  // Testing before the decrement lets the unsigned `at` reach 0 without wrapping: a tail of 22
  // bytes starts at 1 and the body runs once, with 0.
  for (size_t at = tail_size - kEndSize + 1; at-- > 0;) {
    // The comment must fill the rest of the file: a record at 70 in a tail of 100 bytes needs a
    // comment of 8, as 70 + 22 + 8 = 100.
    if (!is_end_record(at) || at + kEndSize + u16(tail, at + 20) != tail_size) continue;
    const std::uint32_t this_disk = u16(tail, at + 4);
    const std::uint32_t directory_disk = u16(tail, at + 6);
    const std::uint32_t entries_here = u16(tail, at + 8);
    const Directory directory{u32(tail, at + 16), u32(tail, at + 12), u16(tail, at + 10)};
    // Zip64 marks its fields with all ones; a split archive has disks.
    if (this_disk != 0 || directory_disk != 0 || entries_here != directory.entries || directory.entries == 0xffff ||
        directory.size == 0xffffffff || directory.offset == 0xffffffff) {
      return std::nullopt;
    }
    // The directory has to end where the end record begins, which also keeps its size within the
    // file before zip_directory_members allocates that much. Bytes put in front of an archive
    // without correcting its offsets fail here.
    if (directory.offset + directory.size != tail_start + at) return std::nullopt;
    return directory;
  }
  return std::nullopt;
}

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kLocalHeaderSize = 30;
constexpr int kStoredMethod = 0;
constexpr int kDeflatedMethod = 8;
constexpr size_t kPiece = 65536;

// Reads `count` bytes from `at` on in pieces, each handed to `take`; false
// where the file ends first or `take` says stop.
bool read_pieces(int fd, std::uint64_t at, std::uint64_t count, const std::function<bool(std::string_view)>& take) {
  std::string piece;
  while (count > 0) {
    const size_t length = static_cast<size_t>(std::min<std::uint64_t>(count, kPiece));
    if (!read_whole_piece(fd, piece, at, length) || !take(piece)) return false;
    at += length;
    count -= length;
  }
  return true;
}

// Raw deflate, as zip packs a member, unpacked piece by piece.
class Inflater {
 public:
  explicit Inflater(const ZlibLibrary& zlib) : zlib_(zlib) {
    // Negative window bits mean raw deflate without a zlib header, 15 the full 32 KiB window.
    // inflateInit2 is a macro, so the version and structure size it would add are passed by hand.
    ready_ = zlib_.inflate_init2(&stream_, -15, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) == Z_OK;
  }
  ~Inflater() {
    if (ready_) zlib_.inflate_end(&stream_);
  }
  // A copy would call inflateEnd twice on one zlib state.
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ready() const { return ready_; }
  bool ended() const { return ended_; }

  bool unpack(std::string_view packed, const std::function<bool(std::string_view)>& put) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream_.avail_in = static_cast<uInt>(packed.size());
    while (stream_.avail_in > 0 && !ended_) {
      stream_.next_out = reinterpret_cast<Bytef*>(out_);
      stream_.avail_out = sizeof out_;
      const int result = zlib_.inflate(&stream_, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END) return false;
      ended_ = result == Z_STREAM_END;
      if (!put(std::string_view(out_, sizeof out_ - stream_.avail_out))) return false;
    }
    return true;
  }

 private:
  const ZlibLibrary& zlib_;
  z_stream stream_{};
  bool ready_ = false;
  bool ended_ = false;
  char out_[kPiece];
};

}  // namespace

bool copy_member_straight(const std::string& path, const ArchiveMember& member,
                          const std::function<bool(std::string_view)>& put) {
  const ArchiveMember::Stored& stored = member.stored;
  if (!stored.known || stored.encrypted || (stored.method != kStoredMethod && stored.method != kDeflatedMethod)) {
    return false;
  }
  const ZlibLibrary* zlib = stored.method == kDeflatedMethod ? zlib_library() : nullptr;
  if (stored.method == kDeflatedMethod && zlib == nullptr) return false;
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return false;
  std::string header;
  if (!read_whole_piece(fd.get(), header, stored.header_at, kLocalHeaderSize) || u32(header, 0) != kLocalSignature) {
    return false;
  }
  // The lengths come from the local header, whose extra field may differ from the directory's: a
  // header at 100 with a name of 2 and an extra field of 28 bytes puts the data at 100 + 30 + 2 +
  // 28 = 160.
  const std::uint64_t data_at = stored.header_at + kLocalHeaderSize + u16(header, 26) + u16(header, 28);
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  // Adds up what passes and stops before handing on a piece that would exceed the stated size, so
  // a member that unpacks to far more than it claims ends early.
  const auto checked_put = [&](std::string_view bytes) {
    crc = crc32_update(crc, bytes);
    size += bytes.size();
    return size <= member.size && put(bytes);
  };
  bool read;
  if (stored.method == kStoredMethod) {
    read = read_pieces(fd.get(), data_at, stored.packed_size, checked_put);
  } else {
    Inflater inflater(*zlib);
    // A deflate stream cut short can run out of input without an error, so its end mark must have
    // been seen.
    read = inflater.ready() &&
           read_pieces(fd.get(), data_at, stored.packed_size,
                       [&](std::string_view packed) { return inflater.unpack(packed, checked_put); }) &&
           inflater.ended();
  }
  // On false, `put` may already have had some of the bytes; the caller has to drop them.
  return read && size == member.size && crc == member.crc;
}

std::optional<std::vector<ArchiveMember>> zip_directory_members(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting where the path is a FIFO, which S_ISREG then refuses.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status;
  if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const std::optional<Directory> directory = find_directory(fd.get(), static_cast<std::uint64_t>(status.st_size));
  if (!directory) return std::nullopt;
  std::string bytes;
  if (!read_whole_piece(fd.get(), bytes, directory->offset, directory->size)) return std::nullopt;
  std::vector<ArchiveMember> members;
  size_t at = 0;
  // Counts entries of every name, so `index` is the place in the whole archive, not among the
  // numbered members.
  for (std::uint32_t index = 0; index < directory->entries; ++index) {
    if (at + kEntrySize > bytes.size() || u32(bytes, at) != kEntrySignature) return std::nullopt;
    const size_t name_length = u16(bytes, at + 28);
    const size_t entry_end = at + kEntrySize + name_length + u16(bytes, at + 30) + u16(bytes, at + 32);
    if (entry_end > bytes.size()) return std::nullopt;
    const std::uint32_t size = u32(bytes, at + 24);
    if (size == 0xffffffff || u32(bytes, at + 20) == 0xffffffff || u32(bytes, at + 42) == 0xffffffff) {
      return std::nullopt;  // its sizes or place are in a Zip64 field
    }
    const std::string_view name(bytes.data() + at + kEntrySize, name_length);
    // libzip and unzip read a name as a C string, up to a zero byte.
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    if (const std::optional<int> number = entry_number_of_member(name)) {
      ArchiveMember member;
      member.number = *number;
      member.index = index;
      const bool from_unix = (u16(bytes, at + 4) >> 8) == kUnixSystem;
      // The Unix mode sits in the upper half of the external attributes: 0xA1FF0000 gives 0xA1FF,
      // whose file type bits 0xA000 mean a link. Without from_unix, those bits need not be a mode
      // at all.
      member.link = from_unix && ((u32(bytes, at + 38) >> 16) & S_IFMT) == S_IFLNK;
      member.sum_known = true;
      member.crc = u32(bytes, at + 16);
      member.size = size;
      member.stored = ArchiveMember::Stored{true, u32(bytes, at + 42), u32(bytes, at + 20),
                                            static_cast<int>(u16(bytes, at + 10)), (u16(bytes, at + 8) & 1) != 0};
      members.push_back(member);
    }
    at = entry_end;
  }
  // Bytes left over mean that the entry count and the directory's size disagree.
  if (at != bytes.size()) return std::nullopt;
  return members;
}

}  // namespace karvent
