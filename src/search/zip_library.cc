// SPDX-License-Identifier: MIT
#include "search/zip_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <utility>

#include "search/loaded_library.h"

namespace karvent {
namespace {

// libzip turns each member's DOS date into local time with mktime as it
// reads a central directory or a member's header. Where TZ is not set, the
// C library looks at /etc/localtime's status again on every such call: a
// system call a member, some 3 of the 5 ms an archive of 999 members takes
// to open. Named while libzip reads, the zone is taken as known; it is the
// same zone the unset TZ stands for, and no child starts meanwhile to see it.
class TimeZoneNamed {
 public:
  TimeZoneNamed() : named_(std::getenv("TZ") == nullptr) {
    if (named_) ::setenv("TZ", ":/etc/localtime", 0);
  }
  ~TimeZoneNamed() {
    if (named_) ::unsetenv("TZ");
  }
  TimeZoneNamed(const TimeZoneNamed&) = delete;
  TimeZoneNamed& operator=(const TimeZoneNamed&) = delete;

 private:
  bool named_;
};

// The library's own functions that read dates, called by those below.
decltype(&::zip_fdopen) library_fdopen;
decltype(&::zip_open) library_open;
decltype(&::zip_fopen_index) library_fopen_index;

zip_t* fdopen_zone_named(int fd, int flags, int* error) {
  const TimeZoneNamed named;
  return library_fdopen(fd, flags, error);
}

zip_t* open_zone_named(const char* path, int flags, int* error) {
  const TimeZoneNamed named;
  return library_open(path, flags, error);
}

zip_file_t* fopen_index_zone_named(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
  const TimeZoneNamed named;
  return library_fopen_index(archive, index, flags);
}

// Every caller reaches those three through the table, dates read at no cost.
void name_the_zone_around_reads(ZipLibrary& zip) {
  library_fdopen = std::exchange(zip.fdopen, &fdopen_zone_named);
  library_open = std::exchange(zip.open, &open_zone_named);
  library_fopen_index = std::exchange(zip.fopen_index, &fopen_index_zone_named);
}

bool bind_all(void* handle, ZipLibrary& zip) {
  return bind_symbol(handle, "zip_fdopen", zip.fdopen) && bind_symbol(handle, "zip_discard", zip.discard) &&
         bind_symbol(handle, "zip_get_num_entries", zip.get_num_entries) &&
         bind_symbol(handle, "zip_get_name", zip.get_name) && bind_symbol(handle, "zip_name_locate", zip.name_locate) &&
         bind_symbol(handle, "zip_stat_init", zip.stat_init) && bind_symbol(handle, "zip_stat_index", zip.stat_index) &&
         bind_symbol(handle, "zip_fopen_index", zip.fopen_index) && bind_symbol(handle, "zip_fread", zip.fread) &&
         bind_symbol(handle, "zip_fclose", zip.fclose) && bind_symbol(handle, "zip_get_error", zip.get_error) &&
         bind_symbol(handle, "zip_file_get_error", zip.file_get_error) &&
         bind_symbol(handle, "zip_error_clear", zip.error_clear) &&
         bind_symbol(handle, "zip_error_init_with_code", zip.error_init_with_code) &&
         bind_symbol(handle, "zip_error_fini", zip.error_fini) &&
         bind_symbol(handle, "zip_error_code_zip", zip.error_code_zip) &&
         bind_symbol(handle, "zip_error_strerror", zip.error_strerror) &&
         bind_symbol(handle, "zip_file_get_external_attributes", zip.file_get_external_attributes) &&
         bind_symbol(handle, "zip_open", zip.open) && bind_symbol(handle, "zip_close", zip.close) &&
         bind_symbol(handle, "zip_strerror", zip.strerror) && bind_symbol(handle, "zip_file_add", zip.file_add) &&
         bind_symbol(handle, "zip_dir_add", zip.dir_add) && bind_symbol(handle, "zip_file_replace", zip.file_replace) &&
         bind_symbol(handle, "zip_file_set_dostime", zip.file_set_dostime) &&
         bind_symbol(handle, "zip_file_set_external_attributes", zip.file_set_external_attributes) &&
         bind_symbol(handle, "zip_file_extra_field_set", zip.file_extra_field_set) &&
         bind_symbol(handle, "zip_source_function", zip.source_function) &&
         bind_symbol(handle, "zip_source_free", zip.source_free) &&
         bind_symbol(handle, "zip_error_set", zip.error_set) &&
         bind_symbol(handle, "zip_error_to_data", zip.error_to_data) &&
         bind_symbol(handle, "zip_set_file_compression", zip.set_file_compression);
}

struct Loaded {
  ZipLibrary zip{};
  bool usable = false;
  std::string problem;
};

Loaded load() {
  Loaded loaded;
  const std::string install = "; install the package " + zip_library_package();
  // Never unloaded: the program reads archives until it ends.
  void* handle = ::dlopen(KARVENT_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    loaded.problem = std::string("cannot load ") + KARVENT_LIBZIP_SONAME + " (" + ::dlerror() + ")" + install;
  } else if (!bind_all(handle, loaded.zip)) {
    loaded.problem = std::string(KARVENT_LIBZIP_SONAME) + " lacks a function karvent uses" + install;
  } else {
    name_the_zone_around_reads(loaded.zip);
    loaded.usable = true;
  }
  return loaded;
}

const Loaded& loaded() {
  static const Loaded library = load();
  return library;
}

}  // namespace

std::string_view zip_library_name() { return KARVENT_LIBZIP_SONAME; }

std::string zip_library_package() {
  const std::string_view name = zip_library_name();
  const size_t so = name.find(".so.");
  if (so == std::string_view::npos) return std::string(name);
  return std::string(name.substr(0, so)) + std::string(name.substr(so + 4));
}

const ZipLibrary* zip_library() { return loaded().usable ? &loaded().zip : nullptr; }

const std::string& zip_library_problem() { return loaded().problem; }

}  // namespace karvent
