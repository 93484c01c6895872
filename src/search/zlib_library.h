// SPDX-License-Identifier: MIT
// zlib, loaded when a member is first unpacked by the catalogue itself, as
// libzip is: linked in, it would cost every start of the program its loading.
// libzip brings the same library, so where libzip4 is installed so is it.
#pragma once

#include <zlib.h>

namespace karvent {

struct ZlibLibrary {
  decltype(&::inflateInit2_) inflate_init2;
  decltype(&::inflate) inflate;
  decltype(&::inflateEnd) inflate_end;
};

// Nothing where it cannot be loaded; the caller then reads through libzip.
const ZlibLibrary* zlib_library();

}  // namespace karvent
