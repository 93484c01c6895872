// SPDX-License-Identifier: MIT
// The two kinds of question, the entry-number check and the message line.
//
// A field prompt shows its text and "? " and takes one input field from the
// typed line: blanks and tabs before it are skipped; a field that starts with
// a double quote runs to the next quote, any other to the first comma, with
// its trailing blanks dropped. Anything after the field gets "Redo from
// start" and the question again. A line prompt shows its text as it stands
// and gives back the whole typed line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/fitted_text.h"

namespace karvent {

struct Program;

struct ParsedField {
  std::string field;
  bool refused = false;  // something but the end of the line followed the field
};
ParsedField parse_field(std::string_view line);

enum class NumberReading { kNumber, kNotANumber, kOverflow };
// How a field reads as the one numeric reply (the message line's " ENTER"):
// empty reads as 0; the number is held in 16 bits.
NumberReading read_number(std::string_view field);

// The yes of a Y/N question: exactly "Y" or "y", after the field parsing.
bool is_yes(std::string_view reply);

// True when the check refuses the reply: empty, the single "0", more than
// five characters, or any character that is not a decimal digit.
bool entry_number_refused(std::string_view reply);

std::string ask_field(Program& program, std::string_view prompt);
std::string ask_line(Program& program, std::string_view prompt);
// A line prompt whose reply is kept as typed, in UTF-8.
std::string ask_typed_line(Program& program, std::string_view prompt);

// What the message line says of a typed file name or command line that
// holds a letter code page 437 lacks.
constexpr std::string_view kNameBeyondCodePage = "   The name holds a letter that code page 437 lacks; try another.";
constexpr std::string_view kLineBeyondCodePage =
    "   The line holds a letter that code page 437 lacks; nothing was run.";

// A field prompt for a file name or a command line, read as typed: nothing,
// once `refusal` has been shown on the message line, where the line holds
// a letter code page 437 lacks. It is never changed to another: a name so
// changed could name another file (report–2026.txt the user's
// report-2026.txt).
std::optional<std::string> ask_field_in_code_page(Program& program, std::string_view prompt, std::string_view refusal);

// A field prompt whose reply passes the entry-number check; empty when the
// check refuses it. The value is 0 to 99999; the caller tests the range.
std::optional<int> ask_entry_number(Program& program, std::string_view prompt);

// The question of N, E and V: asked at row 22, column 1 in colour 14 until
// the number lies from 1 to 999, again at the same place without clearing
// the row, so the tail of a longer earlier reply stays visible. Empty when
// the entry-number check refuses a reply.
std::optional<int> ask_entry_number_on_prompt_line(Program& program, std::string_view prompt);

// The longest message on row 21: the row keeps 8 columns for " ENTER? ".
constexpr size_t kLongestMessage = 72;

// Writes the message on row 21 in colour 4 and waits at its " ENTER" prompt.
void show_message(Program& program, std::string_view message);

// A question on the message line: row 21 in colour 4, its field prompt in
// colour 14; gives back the reply.
std::string ask_on_message_line(Program& program, std::string_view question);


}  // namespace karvent
