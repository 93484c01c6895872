// SPDX-License-Identifier: MIT
// A pseudo-terminal for tests: the console sees a terminal on its side
// (`terminal`), and the test reads what a terminal would be sent on the
// other (`controller`). The terminal side starts raw, so the bytes arrive
// as sent, with no line ends added.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace karvent {

struct PseudoTerminal {
  PseudoTerminal() {
    controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(controller, 0);
    EXPECT_EQ(::grantpt(controller), 0);
    EXPECT_EQ(::unlockpt(controller), 0);
    fcntl(controller, F_SETFL, O_NONBLOCK);
    terminal = ::open(::ptsname(controller), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(terminal, 0);
    termios modes{};
    tcgetattr(terminal, &modes);
    ::cfmakeraw(&modes);
    tcsetattr(terminal, TCSANOW, &modes);
  }
  ~PseudoTerminal() {
    if (terminal >= 0) ::close(terminal);
    if (controller >= 0) ::close(controller);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  std::string drain() const {
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(controller, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
  }
  // As a terminal window closing: the terminal side is hung up.
  void hang_up() {
    ::close(controller);
    controller = -1;
  }

  int controller = -1;
  int terminal = -1;
};

}  // namespace karvent
