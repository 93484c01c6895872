// SPDX-License-Identifier: MIT
// The least a C++ program can do: start, print one line, end.
#include <iostream>

int main() { std::cout << "hello\n"; }
