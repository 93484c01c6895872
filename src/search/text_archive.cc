// SPDX-License-Identifier: MIT
#include "search/text_archive.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/ascii.h"
#include "base/cp437.h"
#include "base/fatal_error.h"
#include "base/own_files.h"
#include "base/whole_files.h"
#include "index/index_record.h"
#include "search/zip_library.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// Finds the data archive, opens it through the zip library loaded at run time and reads the texts
// whose member names are entry numbers. TextArchive::open must succeed before any other reading
// method is used. members lists the numbered members, last_texts keeps the ones that count, and
// read_texts or copy_text fetches their contents. read_texts reuses one buffer for all members and
// notes damaged ones as skipped, whereas copy_text passes on pieces and throws on damage.
constexpr size_t kPieceSize = 1 << 16;

bool exists(const std::string& utf8_path) {
  struct stat status;
  // lstat does not follow links, so a link counts as existing even where its target is gone.
  return ::lstat(utf8_path.c_str(), &status) == 0;
}

// KARDATA with an extension, or none, in any case: what another archiver
// names the archive it is given as KARDATA.
bool names_an_archive(const std::string& name, const std::string& upper_stem) {
  const std::string upper = upper_cased(name);
  // The dot must follow the stem directly: KARDATA and kardata.arj match, KARDATA2.ZIP does not.
  return upper == upper_stem ||
         (upper.size() > upper_stem.size() && upper.starts_with(upper_stem) && upper[upper_stem.size()] == '.');
}

// The first in name order, so that the same one is found every time.
std::optional<std::string> other_archive_file(const std::string& utf8_prefix) {
  const size_t slash = utf8_prefix.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : utf8_prefix.substr(0, slash + 1);
  // What follows the prefix's last slash is the start of the file name: data/old looks in data/
  // for names that begin with OLD and the archive's name.
  const std::string upper_stem =
      upper_cased(utf8_prefix.substr(slash == std::string::npos ? 0 : slash + 1) + std::string(kDataArchiveName));
  std::optional<std::string> first;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (names_an_archive(name, upper_stem) && (!first || name < *first)) first = name;
  }
  if (!first) return std::nullopt;
  return utf8_prefix.substr(0, slash == std::string::npos ? 0 : slash + 1) + *first;
}

// Only called once TextArchive::open has found it loaded.
const ZipLibrary& library() { return *zip_library(); }

// A member open for reading, closed however the reading ends.
using OpenMember = std::unique_ptr<zip_file_t, int (*)(zip_file_t*)>;

OpenMember open_member(zip_t* archive, zip_uint64_t index) {
  // The deleter is not run on a null pointer, so a failed open needs no special care. The member
  // must be closed before the archive is discarded.
  return OpenMember(library().fopen_index(archive, index, 0), library().fclose);
}

[[noreturn]] void throw_out_of_memory() { throw FatalError(error_number::kOutOfMemory); }

std::string cause_of(zip_error_t* error) {
  // Running out of memory says nothing about the archive, so it is thrown and not reported as
  // damage to a text.
  if (library().error_code_zip(error) == ZIP_ER_MEMORY) throw_out_of_memory();
  return library().error_strerror(error);
}

std::string too_large_cause() { return "larger than " + std::to_string(kLargestSearchedText >> 20) + " MiB"; }

// Opened without waiting, so that a FIFO named like the archive is found
// out rather than waited on.
int open_for_reading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw_for_file(errno, "read", path);
  return fd;
}

bool is_regular_file(int fd) {
  struct stat status;
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::optional<std::string> data_archive_file(std::string_view prefix) {
  // The archive's proper name wins; the folder is searched for other extensions only where that
  // file is missing.
  const std::string zip_archive = cp437_to_utf8(own_file_path(prefix, kArchiveFileName));
  if (exists(zip_archive)) return zip_archive;
  return other_archive_file(cp437_to_utf8(prefix));
}

std::optional<int> entry_number_of_member(std::string_view name) {
  // Leaves 1 to 999 without leading zeros: 7 and 120 pass, 0, 07 and 1000 do not. No two names
  // give the same number, and std::stoi cannot overflow.
  if (name.empty() || name.size() > 3 || name[0] == '0') return std::nullopt;
  if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return std::stoi(std::string(name));
}

bool is_whole_zip_archive(const std::string& path) {
  if (zip_library() == nullptr) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  int code = 0;
  // ZIP_CHECKCONS asks libzip for stricter consistency checks, which the opening for searches
  // below does without. On success the library owns fd; only on failure is it closed here.
  zip_t* archive = library().fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (archive == nullptr) {
    ::close(fd);
    return false;
  }
  // Discarding closes the archive without writing anything back.
  library().discard(archive);
  return true;
}

TextArchive::~TextArchive() {
  if (zip_ != nullptr) library().discard(zip_);
}

std::optional<Problem> TextArchive::open(const std::string& path) {
  // Kept for the message of throw_damaged.
  path_ = path;
  if (zip_library() == nullptr) return Problem{zip_library_problem()};
  const int fd = open_for_reading(path);
  // Asked of the open descriptor and not the path, so the file examined is the one read. A
  // directory can be opened for reading too and is turned away here.
  if (!is_regular_file(fd)) {
    ::close(fd);
    return Problem{"it is not a file"};
  }
  ::fcntl(fd, F_SETFL, 0);
  int code = 0;
  zip_ = library().fdopen(fd, ZIP_RDONLY, &code);
  // From here the descriptor belongs to zip_ and is closed with it in the destructor.
  if (zip_ != nullptr) return std::nullopt;
  ::close(fd);
  if (code == ZIP_ER_NOZIP) return Problem{"it is not a zip archive"};
  zip_error_t error;
  library().error_init_with_code(&error, code);
  // The text is copied into cause before error_fini releases what the error holds.
  std::string cause = "it is damaged (" + cause_of(&error) + ")";
  library().error_fini(&error);
  return Problem{cause};
}

std::vector<ArchiveMember> TextArchive::members() {
  std::vector<ArchiveMember> found;
  const zip_int64_t count = library().get_num_entries(zip_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    // The raw bytes are enough, since only names made of ASCII digits are accepted.
    const char* name = library().get_name(zip_, index, ZIP_FL_ENC_RAW);
    const std::optional<int> number = name == nullptr ? std::nullopt : entry_number_of_member(name);
    if (!number) continue;
    ArchiveMember member;
    member.number = *number;
    member.index = index;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (library().file_get_external_attributes(zip_, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
      // Archives made on Unix keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF,
      // whose type bits 0xA000 mark a symbolic link.
      member.link = ((attributes >> 16) & S_IFMT) == S_IFLNK;
    }
    zip_stat_t stat;
    library().stat_init(&stat);
    // The checksum and size are taken only when libzip marks both as valid.
    if (library().stat_index(zip_, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_CRC) != 0 &&
        (stat.valid & ZIP_STAT_SIZE) != 0) {
      member.sum_known = true;
      member.crc = stat.crc;
      member.size = stat.size;
    }
    found.push_back(member);
  }
  return found;
}

std::vector<ArchiveMember> TextArchive::last_texts() {
  std::vector<ArchiveMember> all = members();
  std::vector<std::optional<ArchiveMember>> last(kCapacity + 1);
  // Later members overwrite earlier ones of the same number. With 12, 7, 12 at indexes 0, 1, 2,
  // the result is 7 and then the 12 at index 2.
  for (const ArchiveMember& member : all) last[member.number] = member;
  std::vector<ArchiveMember> texts;
  for (const ArchiveMember& member : all) {
    // Links are dropped only after the last member is chosen, so a link in last place hides an
    // earlier text of that number.
    if (last[member.number] && last[member.number]->index == member.index && !member.link) texts.push_back(member);
  }
  return texts;
}

void TextArchive::read_texts(const std::function<bool(int)>& wanted,
                             const std::function<void(int, std::string_view)>& take,
                             std::vector<SkippedText>& skipped) {
  for (const ArchiveMember& member : last_texts()) {
    // Asked before the member is opened, so unwanted texts are never decompressed.
    if (!wanted(member.number)) continue;
    std::optional<Problem> cause = read_member(member.index);
    if (cause) {
      skipped.push_back({member.number, std::move(cause->text)});
    } else {
      // The view points into buffer_, which the next member overwrites; take must copy what it
      // wants to keep.
      take(member.number, std::string_view(buffer_.data(), length_));
    }
  }
}

std::optional<Problem> TextArchive::read_member(zip_uint64_t index) {
  zip_stat_t stat;
  library().stat_init(&stat);
  const bool size_known = library().stat_index(zip_, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0;
  // Refuses by the stated size before reading; the check in the loop catches a member whose stated
  // size is missing or too small.
  if (size_known && stat.size > kLargestSearchedText) return Problem{too_large_cause()};
  const OpenMember file = open_member(zip_, index);
  if (!file) return Problem{archive_cause()};
  // One byte of room past the size the archive gives, so that the end is
  // seen in the same read; a member longer than its header says grows
  // the buffer, up to the limit.
  const size_t expected = size_known ? static_cast<size_t>(stat.size) : kPieceSize;
  if (buffer_.size() < expected + 1) buffer_.resize(expected + 1);
  // buffer_ keeps its size and old bytes between members; only the first length_ bytes belong to
  // this one.
  length_ = 0;
  std::optional<Problem> cause;
  for (;;) {
    // Doubles up to one byte past the limit. The loop ends once length_ passes the limit, so there
    // is always room left here; a read of zero bytes would look like the end.
    if (length_ == buffer_.size()) buffer_.resize(std::min<size_t>(buffer_.size() * 2, kLargestSearchedText + 1));
    const zip_int64_t got = library().fread(file.get(), buffer_.data() + length_, buffer_.size() - length_);
    if (got < 0) cause = Problem{cause_of(library().file_get_error(file.get()))};
    // Reads on until 0 even when the stated size has arrived, because libzip reports a wrong
    // checksum only at the end of the data.
    if (got <= 0) break;
    length_ += static_cast<size_t>(got);
    if (length_ > kLargestSearchedText) {
      cause = Problem{too_large_cause()};
      break;
    }
  }
  return cause;
}

std::optional<Problem> TextArchive::copy_member(zip_uint64_t index,
                                                const std::function<void(std::string_view)>& take) {
  const OpenMember file = open_member(zip_, index);
  if (!file) return Problem{archive_cause()};
  // Pieces of 64 KiB keep memory use constant, and no size limit applies here.
  std::string piece(kPieceSize, '\0');
  for (;;) {
    const zip_int64_t got = library().fread(file.get(), piece.data(), piece.size());
    if (got < 0) return Problem{cause_of(library().file_get_error(file.get()))};
    if (got == 0) return std::nullopt;
    take(std::string_view(piece.data(), static_cast<size_t>(got)));
  }
}

bool TextArchive::copy_text(int number, const std::function<void(std::string_view)>& take) {
  const std::vector<ArchiveMember> texts = last_texts();
  const auto member =
      std::find_if(texts.begin(), texts.end(), [number](const ArchiveMember& m) { return m.number == number; });
  if (member == texts.end()) return false;
  // Damage may show only after take has received some pieces, so a caller must be ready to drop a
  // partial copy when this throws.
  if (const std::optional<Problem> damaged = copy_member(member->index, take)) throw_damaged(number, damaged->text);
  return true;
}

// The archive's own error, cleared for the next member.
std::string TextArchive::archive_cause() {
  std::string cause = cause_of(library().get_error(zip_));
  // Without this, the old error would stay with the archive while further members are read.
  library().error_clear(zip_);
  return cause;
}

void TextArchive::throw_damaged(int number, const std::string& cause) const {
  throw FatalError(error_number::kAccessDenied,
                   {"Cannot read text " + std::to_string(number) + " in " + path_ + ": " + cause + "."},
                   FatalError::Text::kUtf8);
}

}  // namespace karvent
