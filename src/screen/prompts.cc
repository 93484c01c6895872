// SPDX-License-Identifier: MIT
#include "screen/prompts.h"

#include <algorithm>

#include "base/cp437.h"
#include "catalogue/program.h"

namespace karvent {
namespace {

// Asks the program's questions and judges the replies. Field prompts go through field_of, which
// prints, reads and parses until the line holds one acceptable field; the entry-number prompts add
// their check and the conversion on top. show_message waits on a field prompt as well, and returns
// only when read_number takes the reply as a number.
constexpr std::string_view kRedoFromStart = "Redo from start";
constexpr std::string_view kOverflow = "Overflow";
constexpr int kLongestEntryNumber = 5;
constexpr int kMessageRow = 21;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool all_digits(std::string_view text) { return std::all_of(text.begin(), text.end(), is_digit); }

void refuse(Program& program) { program.console.print_line(kRedoFromStart); }

// The question of a field prompt, asked again after "Redo from start":
// `read` gives the typed line in code page 437, or nothing to end it.
template <typename Read>
std::optional<std::string> field_of(Program& program, std::string_view prompt, Read read) {
  for (;;) {
    program.console.print(prompt);
    program.console.print("? ");
    const std::optional<std::string> line = read();
    if (!line) return std::nullopt;
    ParsedField parsed = parse_field(*line);
    if (!parsed.refused) return std::move(parsed.field);
    refuse(program);
  }
}

}  // namespace

ParsedField parse_field(std::string_view line) {
  size_t pos = line.find_first_not_of(" \t");
  // A blank line is an accepted empty field, not a refusal, so Enter alone answers a field prompt.
  if (pos == std::string_view::npos) return {};
  ParsedField parsed;
  if (line[pos] == '"') {
    const size_t close = line.find('"', pos + 1);
    if (close == std::string_view::npos) {
      parsed.field = std::string(line.substr(pos + 1));
      return parsed;
    }
    parsed.field = std::string(line.substr(pos + 1, close - pos - 1));
    // Only blanks may follow the closing quote; a comma or a tab there refuses the line. Inside
    // the quotes a comma is plain text.
    const size_t after = line.find_first_not_of(' ', close + 1);
    parsed.refused = after != std::string_view::npos;
    return parsed;
  }
  const size_t comma = line.find(',', pos);
  std::string_view field = line.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
  // When the field is empty, as for a line starting with a comma, npos + 1 wraps to 0 and the
  // result stays empty.
  field = field.substr(0, field.find_last_not_of(' ') + 1);
  parsed.field = std::string(field);
  parsed.refused = comma != std::string_view::npos;
  return parsed;
}

NumberReading read_number(std::string_view field) {
  if (field.empty()) return NumberReading::kNumber;
  const bool negative = field.front() == '-';
  if (field.front() == '+' || field.front() == '-') field.remove_prefix(1);
  const size_t point = field.find('.');
  std::string_view whole = field.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : field.substr(point + 1);
  // At least one digit is needed on either side of the point: "5." and ".5" pass, a lone sign or
  // point does not.
  if ((whole.empty() && fraction.empty()) || !all_digits(whole) || !all_digits(fraction))
    return NumberReading::kNotANumber;
  // Leading zeros must not count towards the length test: "000007" is 7. For zeros alone the find
  // gives npos, which min cuts to the length, leaving an empty text that reads as 0. The length
  // test then keeps std::stol within 99999.
  whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.size() > kLongestEntryNumber) return NumberReading::kOverflow;
  long value = whole.empty() ? 0 : std::stol(std::string(whole));
  // Rounding comes before the sign, so halves go away from zero: "-2.5" gives -3. It also comes
  // before the range test, so "32767.5" becomes 32768 and overflows.
  if (!fraction.empty() && fraction.front() >= '5') ++value;  // the number is rounded to a whole
  if (negative) value = -value;
  return value > 32767 || value < -32768 ? NumberReading::kOverflow : NumberReading::kNumber;
}

bool is_yes(std::string_view reply) { return reply == "Y" || reply == "y"; }

bool entry_number_refused(std::string_view reply) {
  // Only the exact text "0" is refused here; "00" passes and converts to 0, which is left to the
  // caller's range test.
  if (reply.empty() || reply == "0" || reply.size() > kLongestEntryNumber) return true;
  return !all_digits(reply);
}

std::string ask_field(Program& program, std::string_view prompt) {
  // This reader always gives a line, so field_of cannot end with nothing and the dereference
  // holds.
  return *field_of(program, prompt, [&] { return std::optional(program.console.read_line()); });
}

std::string ask_line(Program& program, std::string_view prompt) {
  program.console.print(prompt);
  return program.console.read_line();
}

std::string ask_typed_line(Program& program, std::string_view prompt) {
  program.console.print(prompt);
  return program.console.read_typed_line();
}

std::optional<std::string> ask_field_in_code_page(Program& program, std::string_view prompt, std::string_view refusal) {
  return field_of(program, prompt, [&]() -> std::optional<std::string> {
    const std::string typed = program.console.read_typed_line();
    if (holds_only_cp437(typed)) return utf8_to_cp437(typed);
    // show_message waits for its own reply first; the nothing given back then ends field_of's
    // loop, so the question is not asked again.
    show_message(program, refusal);
    return std::nullopt;
  });
}

std::optional<int> ask_entry_number(Program& program, std::string_view prompt) {
  const std::string reply = ask_field(program, prompt);
  if (entry_number_refused(reply)) return std::nullopt;
  // The check leaves one to five digits, so std::stoi can neither fail nor overflow.
  return std::stoi(reply);
}

std::optional<int> ask_entry_number_on_prompt_line(Program& program, std::string_view prompt) {
  for (;;) {
    set_colour(program, 14);
    program.console.locate(22, 1);
    const std::optional<int> number = ask_entry_number(program, prompt);
    // A refused reply leaves the loop too, as nothing; only a number out of range, such as 1000,
    // is asked for again.
    if (!number || (*number >= 1 && *number <= kCapacity)) return number;
  }
}

std::string ask_on_message_line(Program& program, std::string_view question) {
  set_colour(program, 4);
  program.console.locate(kMessageRow, 1);
  program.console.print(question);
  set_colour(program, 14);
  // The question already stands there in colour 4, so the empty prompt adds just "? " in colour
  // 14.
  return ask_field(program, "");
}

void show_message(Program& program, std::string_view message) {
  set_colour(program, 4);
  program.console.locate(kMessageRow, 1);
  program.console.print(message);
  set_colour(program, 14);
  for (;;) {
    const std::string field = ask_field(program, " ENTER");
    const NumberReading reading = read_number(field);
    if (reading == NumberReading::kNumber) return;
    // No return here: 40000 gets "Overflow" and then "Redo from start", while "abc" gets the
    // second line alone.
    if (reading == NumberReading::kOverflow) program.console.print_line(kOverflow);
    refuse(program);
  }
}

}  // namespace karvent
