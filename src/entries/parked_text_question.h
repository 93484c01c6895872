// SPDX-License-Identifier: MIT
// E on an entry that has a text not yet stored asks, on the message line,
// what to do with the newest of them:
//
//   12: a text not yet stored (failed store, 12-21 09:17). Edit it? Y/N/D
//
// and row 22 says how many more there are and whether the stored text
// changed since that one started from it. Y edits it (and stores it), D
// drops it into VERSIONS/12/ (nothing is deleted) and E goes on with the
// stored text, anything else edits the stored text and leaves it parked.
#pragma once

#include <optional>
#include <string>

#include "entries/parked_texts.h"

namespace karvent {

struct Program;

// The parked text to edit, or nothing: edit the stored text.
std::optional<ParkedText> offer_parked_text(Program& program, int n);

// The question, at most 72 characters for any entry and reason.
std::string parked_text_question(int n, const ParkedText& text);

// Whether the stored text is still the one the parked text started from.
enum class StoredSince { kSame, kChanged, kCannotTell };
StoredSince stored_text_since(std::string_view data_directory, int n, const ParkedText& text);

// Row 22's line under the question.
std::string parked_text_note(size_t more, StoredSince since);

}  // namespace karvent
