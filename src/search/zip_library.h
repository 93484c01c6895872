// SPDX-License-Identifier: MIT
// libzip, loaded when the data archive is first read rather than when the
// program starts: it brings the system's crypto library with it, and
// loading that at every start would make the catalogue's start-up (and
// --list, which reads no archive) take twice as long.
#pragma once

#include <zip.h>

#include <string>
#include <string_view>

namespace karvent {

struct ZipLibrary {
  decltype(&::zip_fdopen) fdopen;
  decltype(&::zip_discard) discard;
  decltype(&::zip_get_num_entries) get_num_entries;
  decltype(&::zip_get_name) get_name;
  decltype(&::zip_name_locate) name_locate;
  decltype(&::zip_stat_init) stat_init;
  decltype(&::zip_stat_index) stat_index;
  decltype(&::zip_fopen_index) fopen_index;
  decltype(&::zip_fread) fread;
  decltype(&::zip_fclose) fclose;
  decltype(&::zip_get_error) get_error;
  decltype(&::zip_file_get_error) file_get_error;
  decltype(&::zip_error_clear) error_clear;
  decltype(&::zip_error_init_with_code) error_init_with_code;
  decltype(&::zip_error_fini) error_fini;
  decltype(&::zip_error_code_zip) error_code_zip;
  decltype(&::zip_error_strerror) error_strerror;
  decltype(&::zip_file_get_external_attributes) file_get_external_attributes;
  // For writing: --from-dos makes its zip archives with these.
  decltype(&::zip_open) open;
  decltype(&::zip_close) close;
  decltype(&::zip_strerror) strerror;
  decltype(&::zip_file_add) file_add;
  decltype(&::zip_dir_add) dir_add;
  decltype(&::zip_file_replace) file_replace;
  decltype(&::zip_file_set_dostime) file_set_dostime;
  decltype(&::zip_file_set_external_attributes) file_set_external_attributes;
  decltype(&::zip_file_extra_field_set) file_extra_field_set;
  decltype(&::zip_source_function) source_function;
  decltype(&::zip_source_free) source_free;
  decltype(&::zip_error_set) error_set;
  decltype(&::zip_error_to_data) error_to_data;
  decltype(&::zip_set_file_compression) set_file_compression;
};

// The library, loaded on the first call of either; nothing where it cannot
// be loaded, and then the problem says why and names the package to install.
const ZipLibrary* zip_library();
const std::string& zip_library_problem();

// The library's file and the Debian package that holds it (libzip4 for
// libzip.so.4).
std::string_view zip_library_name();
std::string zip_library_package();

}  // namespace karvent
