// SPDX-License-Identifier: MIT
// The zip archives --from-dos makes, written by libzip where they are to
// stay: a copy of a zip archive with some members replaced, or a new
// archive of the members of another format. libzip asks each member's
// source for its bytes while it writes the archive, one member after
// another, so that no more than one member is ever held or waits on the
// disk.
#pragma once

#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace karvent {

// One member's bytes, piece by piece; opened again where libzip reads
// them twice.
class MemberSource {
 public:
  virtual ~MemberSource() = default;
  virtual void open() = 0;
  // Up to `size` bytes; 0 at the end.
  virtual std::size_t read(char* into, std::size_t size) = 0;
  virtual void close() = 0;
};

struct MemberTime {
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::optional<std::time_t> unix_time;  // where the archiver wrote one
};

class ZipWriter {
 public:
  // `path` is opened as it is (a copy of the archive to change), or made
  // new where `fresh`.
  ZipWriter(const std::filesystem::path& path, bool fresh);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  void replace(std::uint64_t index, std::unique_ptr<MemberSource> source, const MemberTime& time);
  // Under its name as stored, even one held twice.
  void add_file(const std::string& name, std::unique_ptr<MemberSource> source, const MemberTime& time);
  void add_folder(const std::string& name, const MemberTime& time);
  void add_link(const std::string& name, const std::string& target, const MemberTime& time);

  // Writes the archive; throws FatalError with the source's failure or
  // libzip's.
  void close();

  // Called from libzip's side.
  void failed(std::exception_ptr failure) {
    if (!failure_) failure_ = failure;
  }

 private:
  void set_time(std::uint64_t index, const MemberTime& time);
  void set_compression(std::uint64_t index, bool replaced);
  void set_mode(std::uint64_t index, unsigned mode);
  std::string name_to_add(const std::string& name);
  [[noreturn]] void throw_zip_failure(const std::string& doing);

  std::filesystem::path path_;
  ::zip* zip_ = nullptr;
  std::exception_ptr failure_;
  std::vector<std::string> names_;
  // A name held twice is added under another of the same length, and
  // written over it once the archive is closed: libzip adds each name once.
  struct StandIn {
    std::string stand_in;
    std::string name;
  };
  std::vector<StandIn> stand_ins_;
};

}  // namespace karvent
