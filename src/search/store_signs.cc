// SPDX-License-Identifier: MIT
#include "search/store_signs.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/ascii.h"
#include "base/cp437.h"
#include "base/dos_names.h"
#include "base/fatal_error.h"
#include "base/files.h"
#include "base/own_files.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// Lets a reader wait out a moment in which the archive is being replaced. A store shows itself by
// a temporary file beside a missing archive, or by signs the caller supplies.
// read_when_no_store_is_under_way looks for them before a read and again after a failed one,
// pausing between attempts until its time is up.
constexpr long kPauseNanoseconds = 20'000'000;

long long milliseconds_now() {
  // Monotonic, so setting the system clock neither shortens nor stretches the wait.
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void pause_a_little() {
  const struct timespec pause { 0, kPauseNanoseconds };
  ::nanosleep(&pause, nullptr);
}

bool a_store_is_seen(std::string_view prefix, const std::function<bool()>& other_signs) {
  return archive_being_replaced(prefix) || (other_signs && other_signs());
}

}  // namespace

bool is_zip_temporary_name(std::string_view name) {
  return name.size() == 8 && name.starts_with("zi") &&
         std::all_of(name.begin() + 2, name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

bool archive_being_replaced(std::string_view prefix) {
  const std::string archive = cp437_to_utf8(own_file_path(prefix, kArchiveFileName));
  if (exists(archive)) return false;
  const std::string folder = split_last_component(archive).dir;
  std::error_code error;
  // A folder that cannot be listed ends the loop and counts as showing no store.
  for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end; it.increment(error)) {
    if (is_zip_temporary_name(it->path().filename().string())) return true;
  }
  return false;
}

bool read_when_no_store_is_under_way(std::string_view prefix, const std::function<bool()>& other_signs,
                                     const std::function<bool()>& read) {
  const long long deadline = milliseconds_now() + kStoreWaitMilliseconds;
  for (;;) {
    if (!a_store_is_seen(prefix, other_signs)) {
      try {
        // True means that the outcome can be relied on, not that the read succeeded: a read giving
        // false with no store in sight also ends here. The caller has to keep the read's own
        // result.
        if (read() || !a_store_is_seen(prefix, other_signs)) return true;
      } catch (const FatalError&) {
        if (!a_store_is_seen(prefix, other_signs)) throw;
      }
    }
    // Tested after an attempt, so at least one is made however short the wait.
    if (milliseconds_now() >= deadline) return false;
    pause_a_little();
  }
}

}  // namespace karvent
