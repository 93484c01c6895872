// SPDX-License-Identifier: MIT
#include "cmd/direct_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace karvent::cmd {
namespace {

using Words = std::optional<std::vector<std::string>>;

// Blanks in a row, or at either end, make no empty words, and a tab parts words too. An "="
// matters only in the first word, so "a=1" after "prog" is a plain argument. Bytes outside ASCII
// pass unchanged.
TEST(SimpleCommandWords, PlainProgramsAreSplitAtBlanks) {
  const struct {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"unzip -o -qq data/KARDATA  12", {"unzip", "-o", "-qq", "data/KARDATA", "12"}},
      {"  zip -q /home/me/notes/KARDATA 7 ", {"zip", "-q", "/home/me/notes/KARDATA", "7"}},
      {"less\t12", {"less", "12"}},
      {"prog a=1 ../x/./y .z - -- %", {"prog", "a=1", "../x/./y", ".z", "-", "--", "%"}},
      {"./true", {"./true"}},  // a path is not sh's built-in
      {"/bin/echo hi", {"/bin/echo", "hi"}},
      {"True", {"True"}},  // sh's words are in lower case
      {"caf\xc3\xa9 \xe2\x82\xac", {"caf\xc3\xa9", "\xe2\x82\xac"}},
  };
  // The expected words are wrapped in an optional, so a nullopt result is reported as a difference
  // and never dereferenced.
  for (const auto& c : cases) EXPECT_EQ(simple_command_words(c.text), Words(c.words)) << c.text;
}

// nullopt means "give this to sh"; it is no error. The first word decides for built-ins: "true
// 12" is refused here, while "./true" is taken above. Blank text is refused as well, rather than
// giving a list with no program in it.
TEST(SimpleCommandWords, WhatShWouldDoMoreWithIsLeftToSh) {
  const char* texts[] = {
      // characters sh treats specially
      "${VISUAL:-${EDITOR:-vi}}  12", "less '12'", "less \"a b\"", "echo `id`", "prog a\\ b", "rm 12.*", "ls ?",
      "ls [ab]", "ls ~", "a; b", "a & b", "a | b", "a < f", "a > f", "(a)", "{ a; }", "a #c", "a\nb",
      // an assignment first
      "LANG=C sort f", "=x",
      // sh's reserved words and its own built-ins
      "!", "{", "if", "in x", "while", "for", "case", "true  12", "false", ":", ". ./f", "[ -f x ]", "test -f x",
      "cd /", "exit 3", "export A", "set -e", "eval x", "exec prog", "read x", "echo -e x", "printf x", "pwd", "kill 1",
      "type ls", "command ls", "umask 22", "ulimit -n", "wait", "trap x INT", "times", "shift", "unset A",
      // nothing at all
      "", "   "};
  // The text is printed because the loop's failures would otherwise all look alike.
  for (const char* text : texts) EXPECT_EQ(simple_command_words(text), std::nullopt) << text;
}

}  // namespace
}  // namespace karvent::cmd
