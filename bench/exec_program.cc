// SPDX-License-Identifier: MIT
// The least a go-between can do with a program it starts: become it.
// Linked statically, so nothing is spent on loading libraries; what it
// costs over starting the program directly is the floor of any interpreter
// that stands between the catalogue and the program.
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  ::execv(argv[1], argv + 1);
  return 127;
}
