// SPDX-License-Identifier: MIT
// karvent-cmd's DOS wildcard matching, case-blind names and name order on
// any pattern and name. The input is the pattern, a line feed, then the
// name; the names to sort are all its lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/dos_names.h"
#include "fuzz_check.h"

namespace karvent::cmd {
namespace {

constexpr auto npos = std::string_view::npos;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string mapped(std::string_view text, char (*change)(char)) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), change);
  return out;
}

// One part against one part by trying every way, from the end backwards:
// "*" any run, "?" one character or nothing once the text has run out.
bool part_matches_by_search(std::string_view pattern, std::string_view text) {
  const size_t columns = text.size() + 1;
  std::vector<char> matches((pattern.size() + 1) * columns, 0);
  const auto at = [&](size_t p, size_t t) -> char& { return matches[p * columns + t]; };
  at(pattern.size(), text.size()) = 1;
  for (size_t p = pattern.size(); p-- > 0;) {
    for (size_t t = text.size() + 1; t-- > 0;) {
      const char c = pattern[p];
      const bool text_left = t < text.size();
      if (c == '*') {
        at(p, t) = at(p + 1, t) || (text_left && at(p, t + 1));
      } else if (c == '?') {
        at(p, t) = text_left ? at(p + 1, t + 1) : at(p + 1, t);
      } else {
        at(p, t) = text_left && lower(c) == lower(text[t]) && at(p + 1, t + 1);
      }
    }
  }
  return at(0, 0);
}

bool matches_by_search(std::string_view pattern, std::string_view name) {
  const size_t pattern_dot = pattern.rfind('.');
  if (pattern_dot == npos) return part_matches_by_search(pattern, name);
  const size_t name_dot = std::min(name.rfind('.'), name.size());
  const std::string_view extension = name_dot < name.size() ? name.substr(name_dot + 1) : "";
  return part_matches_by_search(pattern.substr(0, pattern_dot), name.substr(0, name_dot)) &&
         part_matches_by_search(pattern.substr(pattern_dot + 1), extension);
}

void check_match(std::string_view pattern, std::string_view name) {
  const bool matched = matches_wildcard(pattern, name);
  FUZZ_REQUIRE(matched == matches_by_search(pattern, name));
  if (!matched || pattern.empty()) return;
  // A wildcard in place of a plain character (not the dot) still matches.
  const size_t at = name.size() % pattern.size();
  if (pattern[at] == '.' || pattern[at] == '*') return;
  for (const char wildcard : {'?', '*'}) {
    std::string wider(pattern);
    wider[at] = wildcard;
    FUZZ_REQUIRE(matches_wildcard(wider, name));
  }
}

void check_name_against_itself(std::string_view name) {
  const std::string upper_name = mapped(name, upper);
  FUZZ_REQUIRE(equals_ignoring_case(upper_name, name) && equals_ignoring_case(name, upper_name));
  FUZZ_REQUIRE(matches_wildcard("*", name));
  FUZZ_REQUIRE(matches_wildcard("*.*", name));
  FUZZ_REQUIRE(has_wildcards(name) == (name.find_first_of("*?") != npos));
  if (has_wildcards(name)) return;
  FUZZ_REQUIRE(matches_wildcard(name, name));
  FUZZ_REQUIRE(matches_wildcard(upper_name, name));
  FUZZ_REQUIRE(matches_wildcard(mapped(name, lower), upper_name));
}

void check_path_split(std::string_view path) {
  const PathParts parts = split_last_component(path);
  FUZZ_REQUIRE(parts.name.find('/') == npos);
  if (path.find("//") == npos) FUZZ_REQUIRE(join_path(parts.dir, parts.name) == path);
}

std::vector<std::string> lines_of(std::string_view input) {
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = input.find('\n', start);
    lines.emplace_back(input.substr(start, end == npos ? npos : end - start));
    if (end == npos) return lines;
    start = end + 1;
  }
}

// The order is total: it does not depend on the order the names came in.
void check_sorting(std::vector<std::string> names) {
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  std::vector<std::string> as_bytes = names;
  std::sort(as_bytes.begin(), as_bytes.end());
  sort_names(names);
  sort_names(reversed);
  FUZZ_REQUIRE(names == reversed);
  std::vector<std::string> sorted_back = names;
  std::sort(sorted_back.begin(), sorted_back.end());
  FUZZ_REQUIRE(sorted_back == as_bytes);  // nothing lost, nothing added
}

}  // namespace
}  // namespace karvent::cmd

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view pattern = input.substr(0, newline);
  const std::string_view name = newline == std::string_view::npos ? input : input.substr(newline + 1);
  karvent::cmd::check_match(pattern, name);
  karvent::cmd::check_name_against_itself(name);
  karvent::cmd::check_path_split(input);
  karvent::cmd::check_sorting(karvent::cmd::lines_of(input));
  return 0;
}
