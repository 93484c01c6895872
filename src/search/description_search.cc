// SPDX-License-Identifier: MIT
#include "search/description_search.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "catalogue/program.h"
#include "screen/prompts.h"
#include "search/results_screen.h"

namespace karvent {
namespace {

constexpr int kPromptRow = 22;
constexpr int kSearchTextColumn = 17;
constexpr int kFromColumn = 32;
constexpr int kToColumn = 52;

constexpr std::string_view kSearchStringLabel = "Search string: ";
constexpr std::string_view kSearchAllPrompt = " Search ALL Y/N:";
constexpr std::string_view kFromPrompt = " Search from:   ";
constexpr std::string_view kToPrompt = " To:   ";

struct SearchRequest {
  std::string capitals;  // the search text with a to z in capitals; every other letter as typed
  int first = 1;
  int last = kCapacity;
};

enum class RangeAnswer { kGiven, kEnd, kAskAgain };

void clear_prompt_line(Program& program) {
  program.console.locate(kPromptRow, 1);
  program.console.print(kClearingLine);
}

// A bound above 999 is not clamped: the whole question starts again.
RangeAnswer ask_range(Program& program, SearchRequest& request) {
  clear_prompt_line(program);
  set_colour(program, 14);
  program.console.locate(kPromptRow, kFromColumn);
  const std::optional<int> first = ask_entry_number(program, kFromPrompt);
  if (!first || *first == 0) return RangeAnswer::kEnd;
  program.console.locate(kPromptRow, kToColumn);
  const std::optional<int> last = ask_entry_number(program, kToPrompt);
  if (!last || *first > *last) return RangeAnswer::kEnd;
  if (*first > kCapacity || *last > kCapacity) return RangeAnswer::kAskAgain;
  request.first = *first;
  request.last = *last;
  return RangeAnswer::kGiven;
}

// Empty when the user ended the command at one of the questions.
std::optional<SearchRequest> ask_search(Program& program) {
  for (;;) {
    set_colour(program, 14);
    // Row 22 is not cleared: after a restart the earlier range stays visible.
    program.console.locate(kPromptRow, 1);
    program.console.print_line(kSearchStringLabel);
    program.console.locate(kPromptRow, kSearchTextColumn);
    SearchRequest request{upper_cased(ask_field(program, ""))};
    if (request.capitals.empty()) return std::nullopt;
    clear_prompt_line(program);
    program.console.locate(kPromptRow, 1);
    if (is_yes(ask_field(program, kSearchAllPrompt))) return request;
    switch (ask_range(program, request)) {
      case RangeAnswer::kGiven:
        return request;
      case RangeAnswer::kEnd:
        return std::nullopt;
      case RangeAnswer::kAskAgain:
        break;
    }
  }
}

void list_hits(Program& program, const SearchRequest& request) {
  ResultsScreen results(program);
  for (int n = request.first; n <= request.last; ++n) {
    const std::string description = program.index.read_record(n).description();
    // Named, not a temporary: GCC 12 at -O3 takes find() on a temporary for
    // a use after free (a false positive that -Werror would stop on).
    const std::string capitals = upper_cased(description);
    if (capitals.find(request.capitals) != std::string::npos) {
      results.add(hit_line_text(n, description));
    }
  }
  results.finish();
}

}  // namespace

std::string hit_line_text(int number, std::string_view description) {
  const std::string digits = std::to_string(number);
  std::string line(7, ' ');
  if (digits.size() < 4) line.append(4 - digits.size(), ' ');
  line += digits;
  line += std::string(12, ' ');
  line += description;
  return line;
}

void search_descriptions(Program& program) {
  const std::optional<SearchRequest> request = ask_search(program);
  if (request) list_hits(program, *request);
}

}  // namespace karvent
