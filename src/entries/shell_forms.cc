// SPDX-License-Identifier: MIT
#include "entries/shell_forms.h"

#include "catalogue/program.h"
#include "entries/initialise_index.h"
#include "screen/prompts.h"

namespace karvent {

// Builds the command texts that the sequences hand to the shell; nothing is run here. Each form
// joins a command, its paths and an entry number, and the number brings its own leading blank.
// Configured paths go through as_path_word and typed names through as_one_word, which quote only
// where needed. forms_fit takes a whole list, so a sequence can be refused before its first
// command has run.
std::string number_text(int n) { return " " + std::to_string(n); }

std::string as_path_word(std::string_view path) {
  if (path.find_first_of(kCharactersTheShellReads) == std::string_view::npos) return std::string(path);
  return "\"" + std::string(path) + "\"";
}

std::string extract_form(const Program& program, int n) {
  return extract_form_of(program.extract_command(), program.data_archive_path, n);
}

// Command and archive are passed in, so this also serves an archive other than the program's
// current one.
std::string extract_form_of(std::string_view extract_command, std::string_view archive_path, int n) {
  return std::string(extract_command) + std::string(kSeparator) + as_path_word(archive_path) + number_text(n);
}

std::string store_form(const Program& program, int n) {
  return program.store_command() + std::string(kSeparator) + as_path_word(program.data_archive_path) + number_text(n);
}

std::string edit_form(const Program& program, int n) {
  return program.editor_command() + std::string(kSeparator) + number_text(n);
}

std::string view_form(const Program& program, int n) {
  return program.viewer_command() + std::string(kSeparator) + number_text(n);
}

// The number's own blank adds to the one after DEL, so entry 12 gives "DEL  12" with two blanks.
std::string delete_form(int n) { return "DEL " + number_text(n); }

// Matches names such as "12.bak", which delete_form does not name.
std::string delete_leftovers_form(int n) { return "DEL " + number_text(n) + ".*"; }

std::string copy_form(int from, int to) {
  return "COPY " + number_text(from) + std::string(kSeparator) + number_text(to);
}

std::string blank_form(const Program& program, int n) {
  // The directory is a plain prefix joined without a separator, so it must already end in one
  // unless it is empty.
  return "COPY " + as_path_word(program.current_data_directory + std::string(kKillFileName)) + " " + number_text(n);
}

namespace {

// A typed name that holds blanks would fall apart into words at the
// interpreter, and one that holds quotes would lose them; quoted, with each
// quote inside doubled, it stays exactly one file name.
std::string as_one_word(std::string_view name) {
  if (name.find_first_of(" \t\"") == std::string_view::npos) return std::string(name);
  std::string word = "\"";
  // The name my "a" b becomes "my ""a"" b", outer quotes included.
  for (const char c : name) word += c == '"' ? std::string("\"\"") : std::string(1, c);
  return word + "\"";
}

}  // namespace

std::string import_form(std::string_view incoming_name, int n) {
  return "COPY " + as_one_word(incoming_name) + std::string(kSeparator) + number_text(n);
}

std::string export_form(int n, std::string_view outgoing_name) {
  return "COPY " + number_text(n) + std::string(kSeparator) + as_one_word(outgoing_name);
}

// Stops at the first text that is too long, so the message shows once at most. A text of exactly
// kLongestCommandText characters still fits, and so does an empty list.
bool forms_fit(Program& program, const std::vector<std::string>& forms) {
  for (const std::string& form : forms) {
    if (form.size() > kLongestCommandText) {
      show_message(program, kCommandTooLong);
      return false;
    }
  }
  return true;
}

void show_working_notice(Program& program, WorkingNotice layout) {
  Console& console = program.console;
  console.clear();
  // The layouts differ in the blank lines above the notice (one or three), its indent and its
  // number of dots, so the two strings are not interchangeable.
  if (layout == WorkingNotice::kA) {
    console.end_line();
    console.print_line("        Working........");
  } else {
    for (int row = 1; row <= 3; ++row) console.end_line();
    console.print_line("         Working.......");
  }
  console.end_line();
  console.end_line();
}

}  // namespace karvent
