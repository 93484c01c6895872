// SPDX-License-Identifier: MIT
// The libraries the catalogue loads only when it first reads an archive
// itself (libzip, zlib): each function looked up by its name.
#pragma once

#include <dlfcn.h>

namespace karvent {

// false where the library lacks it.
template <typename Function>
bool bind_symbol(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  return function != nullptr;
}

}  // namespace karvent
