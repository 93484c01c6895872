// SPDX-License-Identifier: MIT
#include "search/case_folding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/cp437.h"

namespace karvent {
namespace {

// Folds UTF-8 text character by character, so that texts differing only in case compare equal.
// fold_utf8 takes ASCII through a 128-entry table, eight bytes at a time where it can; every other
// character goes through decode, a binary search in kFoldings and encode. That search needs
// kFoldings in ascending order of its first values. Malformed input ends the folding with false;
// as_utf8 separately turns bytes that are not UTF-8 into it.
constexpr std::pair<char32_t, char32_t> kFoldings[] = {
#include "search/case_folding_table.inc"
};

constexpr std::array<char, 128> make_ascii_folding() {
  std::array<char, 128> folding{};
  for (int c = 0; c < 128; ++c) folding[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return folding;
}

constexpr std::array<char, 128> kAsciiFolding = make_ascii_folding();

// Decodes the sequence at p (p < end, *p >= 0x80); 0 where it is not a
// well-formed one (overlong, a surrogate, past U+10FFFF, cut short).
size_t decode(const unsigned char* p, const unsigned char* end, char32_t& cp) {
  size_t length = 0;
  if ((*p & 0xE0) == 0xC0) {
    length = 2;
    cp = *p & 0x1F;
  } else if ((*p & 0xF0) == 0xE0) {
    length = 3;
    cp = *p & 0x0F;
  } else if ((*p & 0xF8) == 0xF0) {
    length = 4;
    cp = *p & 0x07;
  } else {
    return 0;
  }
  if (static_cast<size_t>(end - p) < length) return 0;
  // Each further byte adds six bits: E2 82 AC starts with cp = 0x02, becomes 0x82 and ends as
  // 0x20AC.
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Indexed by length: the smallest value that needs so many bytes. C0 80 gives 0, below 0x80, and
  // is refused.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Writes one to four bytes without checking for room, which the caller must have made; returns the
// position after the last.
char* encode(char32_t cp, char* out) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

bool eight_ascii_bytes(const unsigned char* p) {
  uint64_t word = 0;
  // Copied rather than cast, since p may have any alignment.
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ULL) == 0;
}

}  // namespace

char32_t folded_code_point(char32_t cp) {
  const auto* found = std::lower_bound(std::begin(kFoldings), std::end(kFoldings), cp,
                                       [](const auto& folding, char32_t key) { return folding.first < key; });
  return found != std::end(kFoldings) && found->first == cp ? found->second : cp;
}

bool fold_utf8(std::string_view text, std::string& out) {
  // A character folds into at most one byte more than it takes; the room
  // is made as such characters come, so plain text pays for none.
  out.resize(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  size_t used = 0;
  while (p < end) {
    if (end - p >= 8 && eight_ascii_bytes(p)) {
      for (int i = 0; i < 8; ++i) out[used + i] = kAsciiFolding[p[i]];
      p += 8;
      used += 8;
      continue;
    }
    if (*p < 0x80) {
      out[used++] = kAsciiFolding[*p++];
      continue;
    }
    char32_t cp = 0;
    const size_t length = decode(p, end, cp);
    if (length == 0) return false;
    p += length;
    // encode may write four bytes, and the unread bytes need a place each. This keeps out.size()
    // at least used plus the unread bytes, which the unchecked ASCII writes above rely on. With
    // used = 10 and 20 bytes left, 34 are needed, and a smaller string grows to 38.
    const size_t room_needed = used + 4 + static_cast<size_t>(end - p);
    if (out.size() < room_needed) out.resize(room_needed + room_needed / 8);
    used = static_cast<size_t>(encode(folded_code_point(cp), out.data() + used) - out.data());
  }
  out.resize(used);
  return true;
}

std::string as_utf8(std::string_view bytes) { return is_valid_utf8(bytes) ? std::string(bytes) : cp437_to_utf8(bytes); }

}  // namespace karvent
