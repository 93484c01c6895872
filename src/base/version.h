// SPDX-License-Identifier: MIT
// The version of both programs, set once in CMakeLists.txt's project().
#pragma once

#include <string_view>

#ifndef KARVENT_VERSION
#error "KARVENT_VERSION comes from the build (CMakeLists.txt)"
#endif

namespace karvent {

constexpr std::string_view kVersion = KARVENT_VERSION;

}  // namespace karvent
