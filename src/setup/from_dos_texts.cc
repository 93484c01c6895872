// SPDX-License-Identifier: MIT
#include "setup/from_dos_texts.h"

#include <cstdint>
#include <cstring>

#include "base/cp437.h"

namespace karvent {
namespace {

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF), 0 for none.
std::size_t sequence_length(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
  const auto continuation = [&](std::size_t k) { return at + k < bytes.size() && (byte(k) & 0xC0) == 0x80; };
  const unsigned char lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return 0;  // a surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Eight bytes of ASCII without a zero byte among them.
bool plain_ascii(std::uint64_t word) { return ((word | ((word - kLowBits) & ~word)) & kHighBits) == 0; }

}  // namespace

// Most of a text is ASCII; it is passed over eight bytes at a time in one
// pass, since a second run over a whole catalogue does little else.
TextKind kind_of_text(std::string_view bytes) {
  bool utf8 = true;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (at + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + at, 8);
      if (plain_ascii(word)) {
        at += 8;
        continue;
      }
    }
    const unsigned char byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 0) return TextKind::kNotText;
    if (byte < 0x80 || !utf8) {
      ++at;
      continue;
    }
    const std::size_t length = sequence_length(bytes, at);
    utf8 = length != 0;
    at += utf8 ? length : 1;
  }
  return utf8 ? TextKind::kUtf8 : TextKind::kCodePage;
}

std::string utf8_of_code_page_text(std::string_view bytes) { return cp437_to_utf8(bytes); }

}  // namespace karvent
