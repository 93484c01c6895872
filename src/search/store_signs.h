// SPDX-License-Identifier: MIT
// The archive as a reader finds it while a store is under way: zip writes
// its new archive under a temporary name (zi and six letters) beside the
// old one, removes the old one and renames the new one in. Between the two
// there is no archive at all, and a reader would say a text is missing.
#pragma once

#include <functional>
#include <string_view>

namespace karvent {

// zip's temporary file stands beside a missing archive of the data
// directory `prefix` (code page 437).
bool archive_being_replaced(std::string_view prefix);

// Whether zip's temporary file's name is `name`.
bool is_zip_temporary_name(std::string_view name);

// How long a reader waits for a store that is visibly under way.
constexpr int kStoreWaitMilliseconds = 2000;

// Runs `read` once no store is under way (none is seen by
// archive_being_replaced, nor by `other_signs`); where one is, it waits,
// and where `read` fails (gives false, or throws FatalError) while a store
// is under way, it tries again, up to kStoreWaitMilliseconds. False where a
// store was still under way then; what `read` gave otherwise, and a
// failure with no store under way is thrown on.
bool read_when_no_store_is_under_way(std::string_view prefix, const std::function<bool()>& other_signs,
                                     const std::function<bool()>& read);

}  // namespace karvent
