#pragma once

#include <ostream>
#include <string>

namespace karvent::cmd {

// Runs `text` as `/bin/sh -c TEXT` and waits for it. The child starts with
// every signal at its default disposition and none blocked, so Ctrl+C stops
// it even when this program was started with SIGINT ignored. Returns the
// child's exit status, 128 + the signal number when a signal ended it, and
// 127 when it could not be started (the reason goes to `err`).
int run_shell(const std::string& text, std::ostream& err);

}  // namespace karvent::cmd
