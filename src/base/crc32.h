// SPDX-License-Identifier: MIT
// CRC-32 as zip computes it for every member it stores, so that a text in
// the working directory can be told equal to, or other than, an archive
// member from the member's header alone, without unpacking it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace karvent {

// The checksum and length of some bytes: what "the same text" means here.
struct TextSum {
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  bool operator==(const TextSum&) const = default;
};

std::uint32_t crc32_update(std::uint32_t crc, std::string_view bytes);

TextSum text_sum(std::string_view bytes);

// The sum of a plain file's bytes (UTF-8 path), read in pieces; nothing
// where it cannot be read or is not a plain file.
std::optional<TextSum> file_sum(const std::string& path);

// "crc size", as the catalogue writes it in its own files; and back.
std::string to_text(const TextSum& sum);
std::optional<TextSum> sum_from_text(std::string_view text);

}  // namespace karvent
