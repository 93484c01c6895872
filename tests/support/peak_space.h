// SPDX-License-Identifier: MIT
// The most the files under a directory hold at once while something runs:
// looked at, over and over, by a thread of its own until stop().
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <thread>

namespace karvent {

class PeakSpace {
 public:
  explicit PeakSpace(std::filesystem::path dir) : dir_(std::move(dir)), watcher_([this] { watch(); }) {}
  ~PeakSpace() { stop(); }
  PeakSpace(const PeakSpace&) = delete;
  PeakSpace& operator=(const PeakSpace&) = delete;

  // The most seen, in bytes.
  std::uintmax_t stop() {
    done_ = true;
    if (watcher_.joinable()) watcher_.join();
    return most_;
  }

 private:
  void watch() {
    namespace fs = std::filesystem;
    while (!done_) {
      std::uintmax_t total = 0;
      std::error_code error;
      for (fs::recursive_directory_iterator it(dir_, error), end; !error && it != end; it.increment(error)) {
        std::error_code gone;  // removed since it was listed
        const std::uintmax_t size = it->is_regular_file(gone) ? it->file_size(gone) : 0;
        if (!gone) total += size;
      }
      most_ = std::max(most_, total);
    }
  }

  std::filesystem::path dir_;
  std::atomic<bool> done_ = false;
  std::uintmax_t most_ = 0;
  std::thread watcher_;
};

}  // namespace karvent
