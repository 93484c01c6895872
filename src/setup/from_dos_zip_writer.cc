// SPDX-License-Identifier: MIT
#include "setup/from_dos_zip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>

#include "base/fatal_error.h"
#include "base/file_descriptor.h"
#include "base/whole_files.h"
#include "search/zip_library.h"
#include "setup/from_dos_zip.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

constexpr zip_uint16_t kTimeStampField = 0x5455;
// zip's own level: libzip's default, the highest, takes three times as long
// for an archive hardly smaller.
constexpr zip_uint32_t kDeflateLevel = 6;
// The name follows directly on the fixed part of each header, which is 30 bytes long in the local
// one and 46 in the central one.
constexpr std::size_t kLocalNameAt = 30;
constexpr std::size_t kCentralNameAt = 46;

// The libzip calls go through here, so a missing library is told as an error with advice at the
// first use.
const ZipLibrary& library() {
  const ZipLibrary* zip = zip_library();
  if (zip == nullptr) {
    throw FatalError(error_number::kFileNotFound,
                     {"karvent cannot make zip archives: " + zip_library_problem() + ".",
                      "Install libzip4 (sudo apt-get install libzip4), then run karvent --from-dos again."},
                     FatalError::Text::kUtf8);
  }
  return *zip;
}

// What libzip holds for one source while it reads it.
struct SourceState {
  // Not owned; the writer has to outlive the source, as failures are handed to it.
  ZipWriter* writer;
  std::unique_ptr<MemberSource> source;
  std::time_t modified;
  // Kept between calls, because libzip asks for the cause in a later one, with ZIP_SOURCE_ERROR.
  zip_error_t error;
};

// To be called inside a catch block only, since it takes the current exception. libzip is told
// just a read error; the writer keeps the real cause.
zip_int64_t fail_source(SourceState& state) {
  state.writer->failed(std::current_exception());
  library().error_set(&state.error, ZIP_ER_READ, EIO);
  return -1;
}

zip_int64_t source_callback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  SourceState& state = *static_cast<SourceState*>(user);
  try {
    switch (command) {
      case ZIP_SOURCE_OPEN:
        state.source->open();
        return 0;
      case ZIP_SOURCE_READ:
        return static_cast<zip_int64_t>(state.source->read(static_cast<char*>(data), length));
      case ZIP_SOURCE_CLOSE:
        state.source->close();
        return 0;
      case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) return -1;
        zip_stat_t* stat = static_cast<zip_stat_t*>(data);
        library().stat_init(stat);
        stat->mtime = state.modified;
        // Only the time is marked as valid. The size is left unknown, so the member ends where
        // read returns 0.
        stat->valid |= ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return library().error_to_data(&state.error, data, length);
      case ZIP_SOURCE_FREE:
        // The last call for this source; state must not be touched after it.
        delete &state;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        // Reading from start to end is all that is offered, without seeking or writing.
        return ZIP_SOURCE_SUPPORTS_READABLE;
      default:
        library().error_set(&state.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  } catch (...) {
    return fail_source(state);
  }
}

// The archiver's Unix time wins where there is one, as it needs no guess at the time zone; the DOS
// fields are taken as local time.
std::time_t modified_of(const MemberTime& time) {
  if (time.unix_time) return *time.unix_time;
  std::tm parts{};
  parts.tm_year = ((time.dos_date >> 9) & 0x7F) + 80;
  parts.tm_mon = ((time.dos_date >> 5) & 0x0F) - 1;
  parts.tm_mday = time.dos_date & 0x1F;
  parts.tm_hour = (time.dos_time >> 11) & 0x1F;
  parts.tm_min = (time.dos_time >> 5) & 0x3F;
  parts.tm_sec = (time.dos_time & 0x1F) * 2;
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

zip_source_t* source_of(::zip* archive, ZipWriter* writer, std::unique_ptr<MemberSource> member,
                        const MemberTime& time) {
  auto* state = new SourceState{writer, std::move(member), modified_of(time), {}};
  library().error_init_with_code(&state->error, ZIP_ER_OK);
  zip_source_t* source = library().source_function(archive, source_callback, state);
  // Without a source, libzip will never send ZIP_SOURCE_FREE, so the state is deleted here;
  // otherwise that call deletes it.
  if (source == nullptr) delete state;
  return source;
}

// The same length, made of letters, and none of `taken`.
std::string stand_in_for(const std::string& name, const std::vector<std::string>& taken) {
  // Counts in base 26 with a to z as digits, filled in from the right: for a name of two bytes, 0
  // gives "aa", 1 gives "ab" and 26 gives "ba".
  for (std::uint64_t n = 0;; ++n) {
    std::string stand_in(name.size(), 'a');
    std::uint64_t rest = n;
    for (std::size_t k = stand_in.size(); k-- > 0 && rest > 0; rest /= 26)
      stand_in[k] = static_cast<char>('a' + rest % 26);
    // The number no longer fits the length, so all names of that length have been tried; a name of
    // one byte has 26.
    if (rest > 0) break;
    if (std::find(taken.begin(), taken.end(), stand_in) == taken.end()) return stand_in;
  }
  throw FatalError(error_number::kAccessDenied, {"Too many members are named " + name + "."}, FatalError::Text::kUtf8);
}

void write_at(int fd, std::uint64_t at, const std::string& bytes, const fs::path& path) {
  if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size())) {
    throw_for_file(errno, "write", path);
  }
}

}  // namespace

ZipWriter::ZipWriter(const fs::path& path, bool fresh) : path_(path) {
  int code = 0;
  // Without ZIP_CREATE, a missing file is an error rather than a new archive.
  zip_ = library().open(path.c_str(), fresh ? ZIP_CREATE | ZIP_TRUNCATE : 0, &code);
  if (zip_ == nullptr) {
    zip_error_t error;
    library().error_init_with_code(&error, code);
    // Copied into a string before error_fini, which may free the text.
    const std::string cause = library().error_strerror(&error);
    library().error_fini(&error);
    throw FatalError(error_number::kAccessDenied, {"Cannot write " + path.string() + ": " + cause + "."},
                     FatalError::Text::kUtf8);
  }
}

ZipWriter::~ZipWriter() {
  // Reached with a handle only where close did not succeed: the queued changes are dropped and
  // nothing is written.
  if (zip_ != nullptr) library().discard(zip_);
}

void ZipWriter::throw_zip_failure(const std::string& doing) {
  // A source's own exception says more than the read error libzip has seen of it, so it goes
  // first.
  if (failure_) std::rethrow_exception(failure_);
  throw FatalError(error_number::kAccessDenied,
                   {"Cannot " + doing + " " + path_.string() + ": " + library().strerror(zip_) + "."},
                   FatalError::Text::kUtf8);
}

// A replaced member gets deflate as the default method: libzip forgets the
// level where the method named is the one the member had, and an added
// member's default method takes no level at all.
void ZipWriter::set_compression(std::uint64_t index, bool replaced) {
  if (library().set_file_compression(zip_, index, replaced ? ZIP_CM_DEFAULT : ZIP_CM_DEFLATE, kDeflateLevel) != 0) {
    throw_zip_failure("write");
  }
}

void ZipWriter::set_time(std::uint64_t index, const MemberTime& time) {
  if (!time.unix_time) {
    // The stored fields go through untouched, without a detour over local time that could shift
    // them.
    if (library().file_set_dostime(zip_, index, time.dos_time, time.dos_date, 0) != 0) throw_zip_failure("write");
    return;
  }
  // The Unix time as zip keeps one, beside the DOS time of the same moment.
  std::tm local{};
  const std::time_t when = *time.unix_time;
  localtime_r(&when, &local);
  // The reverse of the unpacking above: 12:34:32 becomes 0x6450, and an odd second is rounded
  // down.
  const auto dos_time = static_cast<zip_uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  // DOS dates start in 1980, so an earlier year is stored as 1980.
  const auto dos_date =
      static_cast<zip_uint16_t>((std::max(local.tm_year - 80, 0) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  if (library().file_set_dostime(zip_, index, dos_time, dos_date, 0) != 0) throw_zip_failure("write");
  // The 1 says that a modification time follows, then its low 32 bits, lowest byte first:
  // 1735689600 (0x67748580) is stored as 80 85 74 67.
  const zip_uint8_t field[5] = {1, static_cast<zip_uint8_t>(when & 0xFF), static_cast<zip_uint8_t>((when >> 8) & 0xFF),
                                static_cast<zip_uint8_t>((when >> 16) & 0xFF),
                                static_cast<zip_uint8_t>((when >> 24) & 0xFF)};
  if (library().file_extra_field_set(zip_, index, kTimeStampField, ZIP_EXTRA_FIELD_NEW, field, sizeof field,
                                     ZIP_FL_LOCAL | ZIP_FL_CENTRAL) < 0) {
    throw_zip_failure("write");
  }
}

void ZipWriter::replace(std::uint64_t index, std::unique_ptr<MemberSource> member, const MemberTime& time) {
  zip_source_t* source = source_of(zip_, this, std::move(member), time);
  if (source == nullptr) throw_zip_failure("write");
  if (library().file_replace(zip_, index, source, 0) != 0) {
    // libzip takes over the source only on success. Until then it is ours to free, which also
    // deletes its state through ZIP_SOURCE_FREE.
    library().source_free(source);
    throw_zip_failure("write");
  }
  set_compression(index, true);
  set_time(index, time);
}

std::string ZipWriter::name_to_add(const std::string& name) {
  std::string added = name;
  if (std::find(names_.begin(), names_.end(), name) != names_.end()) {
    added = stand_in_for(name, names_);
    stand_ins_.push_back({added, name});
  }
  names_.push_back(added);
  return added;
}

void ZipWriter::add_file(const std::string& name, std::unique_ptr<MemberSource> member, const MemberTime& time) {
  zip_source_t* source = source_of(zip_, this, std::move(member), time);
  if (source == nullptr) throw_zip_failure("write");
  // The flag tells libzip to take the name's bytes as code page 437.
  const zip_int64_t index = library().file_add(zip_, name_to_add(name).c_str(), source, ZIP_FL_ENC_CP437);
  if (index < 0) {
    library().source_free(source);
    throw_zip_failure("write");
  }
  set_compression(static_cast<std::uint64_t>(index), false);
  set_time(static_cast<std::uint64_t>(index), time);
  set_mode(static_cast<std::uint64_t>(index), S_IFREG | 0644);
}

// As a file made under the usual umask (022), since unzip gives a file
// the mode stored with it, whatever the umask then.
void ZipWriter::set_mode(std::uint64_t index, unsigned mode) {
  // The mode goes into the upper 16 bits, where zip_members looks for it: S_IFREG | 0644 becomes
  // 0x81A40000.
  if (library().file_set_external_attributes(zip_, index, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(mode) << 16) !=
      0) {
    throw_zip_failure("write");
  }
}

void ZipWriter::add_folder(const std::string& name, const MemberTime& time) {
  std::string folder = name;
  // dir_add puts the closing slash on itself.
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  const zip_int64_t index = library().dir_add(zip_, name_to_add(folder).c_str(), ZIP_FL_ENC_CP437);
  if (index < 0) throw_zip_failure("write");
  set_time(static_cast<std::uint64_t>(index), time);
  set_mode(static_cast<std::uint64_t>(index), S_IFDIR | 0755);
}

// A member held in memory, used for the target of a link. open goes back to the start, so a second
// reading gives the same bytes.
class BytesSource : public MemberSource {
 public:
  explicit BytesSource(std::string bytes) : bytes_(std::move(bytes)) {}
  void open() override { at_ = 0; }
  std::size_t read(char* into, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, n, into);
    at_ += n;
    return n;
  }
  void close() override {}

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

void ZipWriter::add_link(const std::string& name, const std::string& target, const MemberTime& time) {
  add_file(name, std::make_unique<BytesSource>(target), time);
  // A link is stored as a member whose data is the target's path and whose mode says link.
  // add_file has just given it the mode of a plain file, which is replaced here; the member added
  // last has the highest index.
  set_mode(static_cast<std::uint64_t>(library().get_num_entries(zip_, 0) - 1), S_IFLNK | 0777);
}

void ZipWriter::close() {
  // The sources are opened and read inside this call. On failure the handle stays, for the error
  // text and for the destructor to discard.
  if (library().close(zip_) != 0) throw_zip_failure("write");
  // libzip has freed the handle, so the destructor must not discard it.
  zip_ = nullptr;
  if (stand_ins_.empty()) return;
  // The finished archive is read back to learn where its headers lie.
  const std::vector<ZipMember> members = zip_members(path_);
  FileDescriptor fd(::open(path_.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd.valid()) throw_for_file(errno, "write", path_);
  for (const StandIn& stand_in : stand_ins_) {
    for (const ZipMember& member : members) {
      if (member.name != stand_in.stand_in) continue;
      // Both headers carry the name and have to agree. As the length is the same, nothing else in
      // the archive moves.
      write_at(fd.get(), member.local_header_at + kLocalNameAt, stand_in.name, path_);
      write_at(fd.get(), member.central_header_at + kCentralNameAt, stand_in.name, path_);
    }
  }
  if (::fsync(fd.get()) != 0 || fd.close() != 0) throw_for_file(errno, "write", path_);
}

}  // namespace karvent
