// SPDX-License-Identifier: MIT
#include "screen/list_page.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstring>
#include <iterator>

#include "base/cp437.h"
#include "base/files.h"
#include "catalogue/program.h"
#include "screen/prompts.h"

namespace karvent {
namespace {

constexpr int kColumnLength = 18;
constexpr int kFirstListRow = 3;
constexpr int kLeftColumn = 2;
constexpr int kRightColumn = 44;
constexpr size_t kDescriptionField = 31;

// list_row_text, onto the end of `row`, put together in place first: the
// page is drawn for every main screen.
void append_list_row_text(std::string& row, int number, std::string_view description) {
  char digits[12];
  const size_t length = static_cast<size_t>(std::to_chars(std::begin(digits), std::end(digits), number).ptr - digits);
  const size_t number_width = std::max<size_t>(length, 3);
  char text[sizeof digits + 2 + kDescriptionField];
  std::memset(text, ' ', sizeof text);
  std::memcpy(text + number_width - length, digits, length);
  const std::string_view field = description.substr(0, kDescriptionField);
  std::memcpy(text + number_width + 2, field.data(), field.size());
  row.append(text, number_width + 2 + kDescriptionField);
}

struct PageSlot {
  int number = 0;  // 0: the slot is empty
  IndexRecord record;
};

// Draws slots [first, first + 18) down one column; false when the column ran
// out of entries, which leaves the other column undrawn.
bool draw_column(Program& program, const std::array<PageSlot, kPageSize>& slots, int first, int column) {
  std::string row;  // one buffer for every row: the page is drawn for every main screen
  for (int k = 0; k < kColumnLength; ++k) {
    const PageSlot& slot = slots[first + k];
    if (slot.number == 0) return false;
    program.console.locate(kFirstListRow + k, column);
    row.clear();
    append_list_row_text(row, slot.number, slot.record.description_field());
    program.console.print_line(row);
  }
  return true;
}

// The last component of the working directory ("/" for the root), in code
// page 437; empty where the system cannot tell it.
std::string working_directory_name() {
  const std::optional<std::string> here = working_directory();
  if (!here) return "";
  const std::string_view whole(*here);
  if (whole == "/") return "/";
  return utf8_to_cp437(whole.substr(whole.rfind('/') + 1));
}

// What names the current catalogue: its data directory text, or the
// working directory's name where that text is empty.
std::string catalogue_name(const Program& program) {
  if (!program.current_data_directory.empty()) return program.current_data_directory;
  return working_directory_name();
}

}  // namespace

std::string list_row_text(int number, std::string_view description) {
  std::string row;
  append_list_row_text(row, number, description);
  return row;
}

void draw_list_page(Program& program) {
  const int last_shown = std::min(program.first_shown_number + kPageSize - 1, kCapacity);
  std::array<PageSlot, kPageSize> slots{};
  int next_slot = 0;
  for (int n = program.first_shown_number; n <= last_shown; ++n) {
    slots[next_slot++] = PageSlot{n, program.index.read_record(n)};
  }
  set_colour(program, 3);
  if (draw_column(program, slots, 0, kLeftColumn)) draw_column(program, slots, kColumnLength, kRightColumn);
}

void show_title_line(Program& program) {
  Console& console = program.console;
  console.locate(1, 1);
  set_colour(program, 6);
  console.print(kTitleLine);
  const std::string name = fitted_to(catalogue_name(program), kScreenColumns - kTitleLine.size());
  // The rest of the row is blank already: the main screen is drawn on a cleared one.
  if (!name.empty()) {
    console.locate(1, kScreenColumns + 1 - static_cast<int>(name.size()));
    console.print(name);
  }
  console.end_line();
}

void show_header_line(Program& program) {
  set_colour(program, 2);
  program.console.clear();
  program.console.print_line(kHeaderLine);
  program.console.end_line();
}

}  // namespace karvent
