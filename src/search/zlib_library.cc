// SPDX-License-Identifier: MIT
#include "search/zlib_library.h"

#include <dlfcn.h>

#include "search/loaded_library.h"

namespace karvent {
namespace {

// Loads libz.so.1 on the first call of zlib_library() and binds its inflate functions; later calls
// give the same answer, a failure included, without trying again.
struct Loaded {
  ZlibLibrary zlib{};
  bool usable = false;
};

Loaded load() {
  Loaded loaded;
  // Never unloaded: the program reads archives until it ends.
  void* handle = ::dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
  // One missing function makes the whole library unusable, so callers never get a half-filled
  // table.
  loaded.usable = handle != nullptr && bind_symbol(handle, "inflateInit2_", loaded.zlib.inflate_init2) &&
                  bind_symbol(handle, "inflate", loaded.zlib.inflate) &&
                  bind_symbol(handle, "inflateEnd", loaded.zlib.inflate_end);
  return loaded;
}

}  // namespace

const ZlibLibrary* zlib_library() {
  static const Loaded library = load();
  return library.usable ? &library.zlib : nullptr;
}

}  // namespace karvent
