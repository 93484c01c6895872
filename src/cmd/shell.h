// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "cmd/standard_streams.h"

namespace karvent::cmd {

// sh is started under karvent-cmd's name, so that what it says of a text
// reads as what karvent-cmd says itself: "karvent-cmd: 1: x: not found".

// Runs `text` as `/bin/sh -c TEXT` and waits for it. The child starts with
// every signal at its default disposition and none blocked, so Ctrl+C stops
// it even when this program was started with SIGINT ignored. Returns the
// child's exit status, 128 + the signal number when a signal ended it, and
// 127 when it could not be started (the reason goes to `err`).
int run_sh_and_wait(const std::string& text, Output& err);

// Becomes `/bin/sh -c TEXT` in place of this process, for a text that nothing
// follows: the caller then sees the shell's own exit status, and no second
// process is started and waited for. Returns only when /bin/sh could not be
// started: 127, the reason gone to `err`.
int become_sh(const std::string& text, Output& err);

}  // namespace karvent::cmd
