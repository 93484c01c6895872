// SPDX-License-Identifier: MIT
#include "base/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <unordered_map>

namespace karvent {
namespace {

// Unicode code points of the bytes 0x80 to 0xFF.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The glyphs the PC shows for the bytes 0x00 to 0x1F; 0x00 shows as a blank.
constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kDeleteGlyph = 0x2302;  // the house shown for 0x7F

// Turns the glyph tables round, from code point to byte. The map is built on the first call and
// reused by later ones; C++ runs the initialiser of a local static once, even where several
// threads arrive together.
const std::unordered_map<char32_t, char>& code_page_of() {
  static const std::unordered_map<char32_t, char> table = [] {
    std::unordered_map<char32_t, char> map;
    // The index is the distance from 0x80: entry 0 (U+00C7) gets the byte 0x80 and entry 127
    // (U+00A0) gets 0xFF.
    for (size_t i = 0; i < kUpperHalf.size(); ++i) map[kUpperHalf[i]] = static_cast<char>(0x80 + i);
    // Starts at 1 because entry 0 is the ordinary blank, whose byte is 0x20, not 0x00. No code
    // point here is also in kUpperHalf, so this loop overwrites nothing the one before it stored.
    for (size_t i = 1; i < kControlGlyphs.size(); ++i) map[kControlGlyphs[i]] = static_cast<char>(i);
    map[kDeleteGlyph] = 0x7F;
    return map;
  }();
  return table;
}

// The nearest of the letters of Latin Extended-A (U+0100 to U+017F), which
// code page 437 lacks: the letter without its accent. The tables hold
// their texts, not pointers to them, which would each be relocated at
// every start.
constexpr char kLatinExtendedA[][3] = {
    "A", "a", "A", "a", "A", "a", "C",  "c",  "C", "c", "C", "c", "C", "c", "D", "d", "D",  "d",  "E", "e", "E", "e",
    "E", "e", "E", "e", "E", "e", "G",  "g",  "G", "g", "G", "g", "G", "g", "H", "h", "H",  "h",  "I", "i", "I", "i",
    "I", "i", "I", "i", "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l",  "L",  "l", "L", "l", "L",
    "l", "N", "n", "N", "n", "N", "n",  "'n", "N", "n", "O", "o", "O", "o", "O", "o", "OE", "oe", "R", "r", "R", "r",
    "R", "r", "S", "s", "S", "s", "S",  "s",  "S", "s", "T", "t", "T", "t", "T", "t", "U",  "u",  "U", "u", "U", "u",
    "U", "u", "U", "u", "U", "u", "W",  "w",  "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z",  "s"};
// nearest_of indexes the table with the code point less 0x0100 and checks no further, so there
// must be an entry for each of the 0x80 letters.
static_assert(std::size(kLatinExtendedA) == 0x80);

// The nearest of the other characters a person types that code page 437
// lacks, in the order of their code points.
struct Nearest {
  char32_t code_point;
  // Room for three characters and the closing zero, as "3/4" and "EUR" need.
  char text[4];
};
// Keep the code points ascending: nearest_of searches by halves, and an entry out of order could
// be missed.
constexpr Nearest kNearest[] = {
    {0x00A4, "?"},  {0x00A6, "|"},   {0x00A8, "\""},  {0x00A9, "(C)"}, {0x00AD, "-"},   {0x00AE, "(R)"}, {0x00AF, "-"},
    {0x00B3, "3"},  {0x00B4, "'"},   {0x00B8, ","},   {0x00B9, "1"},   {0x00BE, "3/4"}, {0x00C0, "A"},   {0x00C1, "A"},
    {0x00C2, "A"},  {0x00C3, "A"},   {0x00C8, "E"},   {0x00CA, "E"},   {0x00CB, "E"},   {0x00CC, "I"},   {0x00CD, "I"},
    {0x00CE, "I"},  {0x00CF, "I"},   {0x00D0, "D"},   {0x00D2, "O"},   {0x00D3, "O"},   {0x00D4, "O"},   {0x00D5, "O"},
    {0x00D7, "x"},  {0x00D8, "O"},   {0x00D9, "U"},   {0x00DA, "U"},   {0x00DB, "U"},   {0x00DD, "Y"},   {0x00DE, "TH"},
    {0x00E3, "a"},  {0x00F0, "d"},   {0x00F5, "o"},   {0x00F8, "o"},   {0x00FD, "y"},   {0x00FE, "th"},  {0x02C6, "^"},
    {0x02DC, "~"},  {0x2010, "-"},   {0x2011, "-"},   {0x2012, "-"},   {0x2013, "-"},   {0x2014, "-"},   {0x2015, "-"},
    {0x2018, "'"},  {0x2019, "'"},   {0x201A, "'"},   {0x201B, "'"},   {0x201C, "\""},  {0x201D, "\""},  {0x201E, "\""},
    {0x201F, "\""}, {0x2020, "+"},   {0x2026, "..."}, {0x2032, "'"},   {0x2033, "\""},  {0x2039, "<"},   {0x203A, ">"},
    {0x2044, "/"},  {0x20AC, "EUR"}, {0x2122, "TM"},  {0x2212, "-"}};

// The nearest of a character the code page lacks, or nothing where there is
// none; a combining accent's nearest is no character at all.
std::optional<std::string_view> nearest_of(char32_t cp) {
  // U+0153 gives index 0x53, which holds "oe".
  if (cp >= 0x0100 && cp < 0x0180) return kLatinExtendedA[cp - 0x0100];
  if (cp >= 0x0300 && cp < 0x0370) return "";  // the letter before it stays, unaccented
  // Blanks of other widths become the ordinary one.
  if ((cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F || cp == 0x3000) return " ";
  // The search gives the first entry not below cp, which may be a different character: U+2016
  // lands on the entry for U+2018. Hence the comparison for equality after it.
  const auto found = std::lower_bound(std::begin(kNearest), std::end(kNearest), cp,
                                      [](const Nearest& entry, char32_t c) { return entry.code_point < c; });
  if (found != std::end(kNearest) && found->code_point == cp) return found->text;
  return std::nullopt;
}

}  // namespace

// The high bits of the first byte give the length, and each further byte adds six bits. E2 82 AC
// starts with 0x2, grows to 0x82 and ends as 0x20AC. The caller must pass a pos inside the text.
// An ASCII byte gives 0 here, since decode_utf8 has dealt with it already. After a 0, cp may hold
// a half-built value and must not be used.
size_t decode_utf8_sequence(std::string_view text, size_t pos, char32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(pos);
  size_t length = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  // Checked before the loop, so that a sequence cut off by the end of the text is refused without
  // reading beyond it.
  if (pos + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    // The caller then steps on by one byte only, so a good character after a broken sequence is
    // not lost: E2 82 41 comes out as two malformed bytes and an "A".
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  // The smallest code point that needs each length, indexed by that length; the first two slots
  // only fill the places of 0 and 1. It refuses overlong forms: C0 AF would decode to 0x2F, which
  // is below 0x80. Surrogates and values above U+10FFFF are no characters either.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Expects a code point of at least 0x80, which append_utf8 sees to; a smaller one would come out
// as an overlong pair. U+00E9 becomes C3 A9: 0xC0 with the top bits 0x03, then 0x80 with the low
// six, 0x29.
void append_utf8_sequence(std::string& out, char32_t cp) {
  if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  // Only a lower bound: a byte of the upper half takes two or three bytes in UTF-8, and the string
  // grows as needed.
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    append_utf8(out, byte < 0x80 ? char32_t{byte} : kUpperHalf[byte - 0x80]);
  }
  return out;
}

std::string cp437_to_screen(std::string_view text, bool utf8_terminal) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    // Stands before the test of utf8_terminal, so a zero byte is a blank on either kind of
    // terminal and not a "?".
    if (byte == 0) {
      out += ' ';
    } else if (byte >= 0x20 && byte < 0x7F) {
      // Once printable ASCII is dealt with, only control bytes and the upper half are left, and
      // both need a terminal that takes UTF-8.
      out += c;
    } else if (!utf8_terminal) {
      out += '?';
    } else if (byte < 0x20) {
      append_utf8(out, kControlGlyphs[byte]);
    } else if (byte == 0x7F) {
      append_utf8(out, kDeleteGlyph);
    } else {
      append_utf8(out, kUpperHalf[byte - 0x80]);
    }
  }
  return out;
}

std::string utf8_to_cp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](char32_t cp) {
    // kMalformedByte is no key of the table, so each malformed byte ends up as a "?" of its own by
    // the same path as an unknown character.
    out += cp437_of(cp).value_or('?');
    return true;
  });
  return out;
}

bool is_valid_utf8(std::string_view text) {
  // No decoded character can be mistaken for the marker, as decoding stops at U+10FFFF. Empty text
  // is valid.
  return for_each_code_point(text, [](char32_t cp) { return cp != kMalformedByte; });
}

// Counts the bytes that are not of the form 10xxxxxx: C3 A9 is one character. In malformed text
// stray bytes of that form go uncounted, so the result may then differ from the number of calls
// for_each_code_point makes.
size_t code_points_in(std::string_view utf8) {
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

// The table holds no ASCII, so asking for "A" here would give nothing; cp437_of answers for
// everything below 0x80 itself.
std::optional<char> cp437_above_ascii(char32_t cp) {
  const auto found = code_page_of().find(cp);
  if (found == code_page_of().end()) return std::nullopt;
  return found->second;
}

// Stops at the first character without a byte. A malformed byte has none, so malformed text gives
// false, while empty text gives true.
bool holds_only_cp437(std::string_view utf8) {
  return for_each_code_point(utf8, [](char32_t cp) { return cp437_of(cp).has_value(); });
}

std::string utf8_to_cp437_nearest(std::string_view text, bool& changed) {
  changed = false;
  std::string out;
  out.reserve(text.size());
  for_each_code_point(text, [&](char32_t cp) {
    // Tests whether there is a byte, not whether it is zero, so a zero character in the text is
    // kept.
    if (const std::optional<char> in_code_page = cp437_of(cp)) {
      out += *in_code_page;
      return true;
    }
    // Set for whatever has no byte of its own, including a malformed byte and a combining accent
    // that is dropped: "e" followed by U+0301 gives "e" and true.
    changed = true;
    if (cp >= 0xFF01 && cp <= 0xFF5E) {
      // U+FF01 less 0xFEE0 is 0x21, "!", and U+FF5E gives 0x7E, "~".
      out += static_cast<char>(cp - 0xFEE0);  // the full-width forms of ASCII
    } else {
      // One character may become several bytes, so the result can be longer than the text: U+00BE
      // takes two bytes in UTF-8 and gives the three of "3/4".
      out += nearest_of(cp).value_or("?");
    }
    return true;
  });
  return out;
}

}  // namespace karvent
