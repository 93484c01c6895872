// SPDX-License-Identifier: MIT
// The command texts that act on entry texts, and the working notice shown
// while they run.
//
// An entry is named by its number text, a blank and the digits (" 12"), so
// joining it to a part that ends in a blank gives the double blanks the
// texts have always had: "DEL  12", "COPY  12  30", "editor  12"; after the
// archive path the number text gives one blank: "zip -q data/KARDATA 12".
// The member of the data archive and the working copy in the working
// directory are both named by the bare digits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace karvent {

struct Program;

constexpr std::string_view kCommandTooLong = "   The command line would be longer than 124 characters.";

std::string number_text(int n);

// The characters after which a path in a command text is no longer only a
// path: blanks split it into words, and the rest mean something to the
// shell that runs the archiver.
constexpr std::string_view kCharactersTheShellReads = " \t\n\r\v\f;&|<>()*?[]'#~!{}";
// A path of the catalogue's (the data archive, a kill file, an index) as
// one word of a command text: in double quotes where it holds one of those
// characters, as written otherwise. A data directory that holds what the
// shell would expand inside double quotes ($, `, ") never becomes current.
std::string as_path_word(std::string_view path);

std::string extract_form(const Program& program, int n);
// The same for any extract command line and archive path.
std::string extract_form_of(std::string_view extract_command, std::string_view archive_path, int n);
std::string store_form(const Program& program, int n);
std::string edit_form(const Program& program, int n);
std::string view_form(const Program& program, int n);
std::string delete_form(int n);
std::string delete_leftovers_form(int n);
std::string copy_form(int from, int to);
// The kill file of the current data directory, where SET writes it, copied
// over the working copy; with an empty data directory "COPY KILL.FIL  12".
std::string blank_form(const Program& program, int n);
// A typed name goes in as typed; one that holds blanks is put in double
// quotes so that it stays one word.
std::string import_form(std::string_view incoming_name, int n);
std::string export_form(int n, std::string_view outgoing_name);

// True when every text fits the interpreter's 124 characters. Otherwise the
// message line says so and the caller ends with nothing written or run.
bool forms_fit(Program& program, const std::vector<std::string>& forms);

enum class WorkingNotice {
  kA,  // "        Working........" on row 2, output from row 5
  kB,  // "         Working......." on row 4, output from row 7 (import)
};
void show_working_notice(Program& program, WorkingNotice layout);

}  // namespace karvent
