// SPDX-License-Identifier: MIT
// What the command sequences do with how a step ended. They run their texts
// in their fixed order; only an extract, a COPY or a store that fails
// changes anything: the sequence then stops before a step that would
// destroy the only copy of a text, puts back the records it wrote, parks a
// text that exists nowhere else (unstored_texts.h), and says on the message
// line what failed and where the text is. That wait for
// Enter also keeps whatever the tool printed readable until the redraw.
// A DEL that finds nothing is normal and never looked at.
#pragma once

#include <optional>
#include <string>

#include "base/problem.h"

namespace karvent {

struct Program;

// Runs one text of a sequence: true when it ended with status 0.
bool step_worked(Program& program, const std::string& form);

// The working copy of entry n lies in the working directory.
bool working_copy_exists(int n);

// The working copy of entry n that a COPY made (a blank, a copy, an
// import) keeps its source's date; given the time now, it is newer than
// the member it replaces, so that a store line that compares dates (arj u,
// 7zz u) stores it instead of passing over it and reporting success.
void date_working_copy_now(int n);

// The message line's texts. Each leaves room on row 21 for the " ENTER? "
// after it, for any entry numbers up to 999.
std::string extract_failed(int n);
std::string extract_failed_edit_empty(int n);      // E on an entry that has a text: a question
std::string extract_failed_both_kept(int source);  // C and M: nothing was stored
std::string store_failed_nothing_saved(int n);     // E when the editor saved no text
std::string import_copy_failed(int n);
std::string copy_failed_both_kept(int source, int target);
std::string store_failed_both_kept(int target);
std::string store_failed_left_as_it_was(int n);
std::string blank_failed_left_as_it_was(int n);
std::string blank_failed_beside_copy(int source, int target);
std::string store_failed_beside_copy(int source, int target);
std::string export_copy_failed(int n);

// The editor's or the viewer's status where the shell could not start it:
// "Line 1 (no-such-editor) did not start: not found (127).", the
// configuration line (1 or 2) cut with "..." so that the message fits the
// message line; nothing for any other status.
std::optional<std::string> tool_did_not_start(int config_line, const std::string& configured, int status);

// The message on the message line and the wait at its " ENTER"; nothing
// when there is no message. Where the run ends during that wait, the
// message is shown again on the normal screen as the program ends.
void report_failure(Program& program, const std::optional<Problem>& failure);

}  // namespace karvent
