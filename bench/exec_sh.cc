// SPDX-License-Identifier: MIT
// The least a go-between can do with a command it hands on: become /bin/sh
// running it. Linked statically, so nothing is spent on loading libraries;
// what it costs over `sh -c` directly is the floor of any interpreter that
// stands between the catalogue and the shell.
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  ::execl("/bin/sh", "sh", "-c", argv[1], static_cast<char*>(nullptr));
  return 127;
}
