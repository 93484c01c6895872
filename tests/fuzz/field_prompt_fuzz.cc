// SPDX-License-Identifier: MIT
// The field prompt's parsing of a typed line and the numeric reading of the
// message line's reply, fed with any bytes a user could type.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/program.h"
#include "base/cp437.h"
#include "fuzz_check.h"
#include "screen/prompts.h"
#include "scripted_console.h"

namespace karvent {
namespace {

constexpr auto npos = std::string_view::npos;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool has_digit(std::string_view text) { return text.find_first_of("0123456789") != npos; }
bool is_sign(char c) { return c == '+' || c == '-'; }

bool starts_quoted(std::string_view line) {
  const size_t pos = line.find_first_not_of(" \t");
  return pos != npos && line[pos] == '"';
}

void check_field(std::string_view line) {
  const ParsedField parsed = parse_field(line);
  const std::string& field = parsed.field;
  FUZZ_REQUIRE(line.find(field) != npos);  // always a piece of the line as typed
  if (starts_quoted(line)) {
    FUZZ_REQUIRE(field.find('"') == npos);
    // Typed again between quotes, with blanks around, the field comes back whole.
    const ParsedField requoted = parse_field("\t \"" + field + "\"  ");
    FUZZ_REQUIRE(!requoted.refused && requoted.field == field);
  } else {
    FUZZ_REQUIRE(field.find(',') == npos);
    FUZZ_REQUIRE(field.empty() || (field.front() != ' ' && field.front() != '\t' && field.back() != ' '));
    const ParsedField again = parse_field(field);
    FUZZ_REQUIRE(!again.refused && again.field == field);
  }
  if (parsed.refused) {
    // Typing more after a refused field never makes the line acceptable.
    const ParsedField longer = parse_field(std::string(line) + "x,\"y");
    FUZZ_REQUIRE(longer.refused && longer.field == field);
  }
}

// What a field of plain digits must read as, from its value.
void check_digits_reading(std::string_view digits) {
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (end != digits.data() + digits.size()) return;
  const bool too_large = error == std::errc::result_out_of_range;
  const auto expected = [&](unsigned long long limit) {
    return too_large || value > limit ? NumberReading::kOverflow : NumberReading::kNumber;
  };
  FUZZ_REQUIRE(read_number(digits) == expected(32767));
  FUZZ_REQUIRE(read_number("-" + std::string(digits)) == expected(32768));
  // A fraction below one half rounds to the whole number, whichever way halves go.
  FUZZ_REQUIRE(read_number(std::string(digits) + ".49") == read_number(digits));
}

void check_number(std::string_view field) {
  const NumberReading reading = read_number(field);
  if (field.empty()) {
    FUZZ_REQUIRE(reading == NumberReading::kNumber);
    return;
  }
  const std::string text(field);
  // Leading zeros, a plus sign and trailing zeros of a fraction change nothing.
  if (has_digit(field) && (is_digit(field.front()) || field.front() == '.')) {
    FUZZ_REQUIRE(read_number("0" + text) == reading);
  }
  if (!is_sign(field.front())) FUZZ_REQUIRE(read_number("+" + text) == reading);
  if (has_digit(field) && field.find('.') != npos) FUZZ_REQUIRE(read_number(text + "0") == reading);
  if (field.find_first_not_of("0123456789") == npos) check_digits_reading(field);
}

// The message line's " ENTER" prompt returns only for a field that reads as
// a number; any other reply asks again, which here meets the end of input.
void check_message_line(const std::string& typed) {
  ScriptedConsole console(typed);
  RefusingShellRunner shell;
  Program program(console, shell);
  program.colour_mode = true;
  const ParsedField parsed = parse_field(typed);
  const NumberReading reading = read_number(parsed.field);
  const bool accepted = !parsed.refused && reading == NumberReading::kNumber;
  bool returned = false;
  try {
    show_message(program, " message");
    returned = true;
  } catch (const EndOfInput&) {
  }
  FUZZ_REQUIRE(returned == accepted);
  const bool said_overflow = console.printed().find("\nOverflow\n") != npos;
  FUZZ_REQUIRE(said_overflow == (!parsed.refused && reading == NumberReading::kOverflow));
  FUZZ_REQUIRE(accepted == (console.printed().find("Redo from start") == npos));
}

}  // namespace
}  // namespace karvent

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The terminal hands the prompt the typed UTF-8 turned into code page 437;
  // the raw bytes stand for a line that was code page 437 already.
  const std::string typed = karvent::utf8_to_cp437(bytes);
  for (const std::string_view line : {bytes, std::string_view(typed)}) {
    karvent::check_field(line);
    karvent::check_number(line);
    karvent::check_number(karvent::parse_field(line).field);
  }
  karvent::check_message_line(typed);
  return 0;
}
