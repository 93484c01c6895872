// SPDX-License-Identifier: MIT
// The entry-number check on any reply, and the whole entry-number question
// that every command asks: field parsing, the check, then the number.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/program.h"
#include "base/cp437.h"
#include "fuzz_check.h"
#include "screen/prompts.h"
#include "scripted_console.h"

namespace karvent {
namespace {

// One to five decimal digits, but not the single "0"; read another way than
// the check does, through the standard number parser.
std::optional<unsigned> accepted_value(std::string_view reply) {
  if (reply.empty() || reply.size() > 5 || reply == "0") return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(reply.data(), reply.data() + reply.size(), value);
  if (error != std::errc{} || end != reply.data() + reply.size()) return std::nullopt;
  return value;
}

void check_reply(std::string_view reply) {
  const std::optional<unsigned> value = accepted_value(reply);
  FUZZ_REQUIRE(entry_number_refused(reply) == !value.has_value());
  if (!value) return;
  FUZZ_REQUIRE(*value <= 99999);
  // The same reply at the message line: a number, unless too large for it.
  FUZZ_REQUIRE(read_number(reply) == (*value <= 32767 ? NumberReading::kNumber : NumberReading::kOverflow));
}

// What the question gives back for one typed line; a refused field asks
// again and so meets the end of the input.
void check_question(const std::string& typed) {
  ScriptedConsole console(typed);
  RefusingShellRunner shell;
  Program program(console, shell);
  const ParsedField parsed = parse_field(typed);
  try {
    const std::optional<int> number = ask_entry_number(program, " File #: ");
    FUZZ_REQUIRE(!parsed.refused);
    const std::optional<unsigned> expected = accepted_value(parsed.field);
    FUZZ_REQUIRE(number.has_value() == expected.has_value());
    if (number) FUZZ_REQUIRE(*number >= 0 && static_cast<unsigned>(*number) == *expected);
  } catch (const EndOfInput&) {
    FUZZ_REQUIRE(parsed.refused);
  }
}

}  // namespace
}  // namespace karvent

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string typed = karvent::utf8_to_cp437(bytes);
  karvent::check_reply(bytes);
  karvent::check_reply(karvent::parse_field(typed).field);
  karvent::check_question(typed);
  return 0;
}
