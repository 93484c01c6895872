// SPDX-License-Identifier: MIT
// The error number an action fails with, or 0 when it does not fail.
#pragma once

#include <functional>

#include "base/fatal_error.h"

namespace karvent {

inline int fatal_error_number(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace karvent
