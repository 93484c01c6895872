// SPDX-License-Identifier: MIT
#include "search/find_in_texts.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "base/cp437.h"
#include "base/fitted_text.h"
#include "base/shown_letters.h"
#include "catalogue/program.h"
#include "screen/prompts.h"
#include "search/description_search.h"
#include "search/results_screen.h"
#include "search/store_signs.h"
#include "search/text_archive.h"
#include "search/text_finding.h"
#include "search/zip_library.h"

namespace karvent {
namespace {

// Asks for a word, looks for it in the archived texts of the active entries and lists each hit
// with a piece of its matching line. The archive is opened before the question is asked, so an
// archive that cannot be read is reported before anything is typed. find_word then gets the open
// archive, the active flags and the word as UTF-8, and shown_line cuts each line it found to the
// room beside the description. Texts that could not be read are named in a message after the
// results.
constexpr int kPromptRow = 22;
constexpr std::string_view kFindPrompt = "Find in texts: ";
constexpr std::string_view kCut = "...";
constexpr std::string_view kIndent = "   ";  // where the catalogue's messages start
// Characters of the line shown before the word, where it is cut in front.
constexpr size_t kLeadBeforeWord = 4;

// A stretch of a line's letters.
struct Letters {
  // Both point into a vector owned elsewhere, which must outlive this and not change size
  // meanwhile.
  std::vector<ShownLetter>::const_iterator begin;
  std::vector<ShownLetter>::const_iterator end;
};

size_t columns_of(const Letters& letters) {
  size_t columns = 0;
  for (auto letter = letters.begin; letter != letters.end; ++letter) columns += static_cast<size_t>(letter->columns);
  return columns;
}

// As many of the first letters as fit in `room` columns.
Letters fitted_start(const Letters& letters, size_t room) {
  // Stops at the first letter that does not fit, so the result can be a column short: in 21
  // columns, ten letters of two columns take 20 and the eleventh is left out.
  size_t columns = 0;
  auto end = letters.begin;
  while (end != letters.end && columns + static_cast<size_t>(end->columns) <= room)
    columns += static_cast<size_t>((end++)->columns);
  return {letters.begin, end};
}

std::string utf8_of(const Letters& letters) {
  std::string text;
  for (auto letter = letters.begin; letter != letters.end; ++letter) append_utf8(text, letter->code_point);
  return text;
}

std::string without_surrounding_blanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Indexed by entry number, hence one slot more than the capacity; slot 0 stays inactive and empty.
struct Catalogue {
  std::vector<bool> active = std::vector<bool>(kCapacity + 1);
  std::vector<std::string> descriptions = std::vector<std::string>(kCapacity + 1);
};

Catalogue read_catalogue(Program& program) {
  Catalogue catalogue;
  const std::vector<IndexRecord> records = program.index.read_all();
  for (int n = 1; n <= kCapacity; ++n) {
    catalogue.active[n] = records[static_cast<size_t>(n - 1)].active();
    catalogue.descriptions[n] = records[static_cast<size_t>(n - 1)].description();
  }
  return catalogue;
}

std::string cannot_search_message(const std::string& archive_path, const std::string& cause) {
  // The library missing: what to install matters more than which archive.
  if (zip_library() == nullptr) {
    return fitted_line(std::string(kIndent) + "F needs " + std::string(zip_library_name()) +
                           ", which cannot be loaded; install " + zip_library_package() + ".",
                       kLongestMessage);
  }
  return fitted_line(
      std::string(kIndent) + "Cannot search " + utf8_to_cp437(archive_path) + ": " + utf8_to_cp437(cause) + ".",
      kLongestMessage);
}

// "   2 texts not searched, damaged or over 64 MiB: 12 40", as many numbers
// as the message line holds.
std::string skipped_message(const std::vector<SkippedText>& skipped) {
  std::string message = std::string(kIndent) + std::to_string(skipped.size()) +
                        (skipped.size() == 1 ? " text" : " texts") + " not searched, damaged or over " +
                        std::to_string(kLargestSearchedText >> 20) + " MiB:";
  for (const SkippedText& text : skipped) {
    const std::string number = " " + std::to_string(text.number);
    // Room for a blank and the dots is kept free after every number added, so the list can still
    // be cut off properly when the next number does not fit.
    if (message.size() + number.size() + 1 + kCut.size() > kLongestMessage) return message + " " + std::string(kCut);
    message += number;
  }
  return message;
}

void show_hits(Program& program, const TextFinding& finding, const Catalogue& catalogue, size_t word_length) {
  ResultsScreen results(program);
  for (const TextHit& hit : finding.hits) {
    results.add(hit_line_text(hit.number, catalogue.descriptions[hit.number]) + "  ",
                shown_line(hit.first_line, word_length, kFoundLineRoom));
  }
  results.finish();
}

}  // namespace

std::string shown_line(const LineHit& hit, size_t word_length, size_t room) {
  std::string text = hit.line;
  // One blank for one tab leaves hit.column pointing at the same letter.
  std::replace(text.begin(), text.end(), '\t', ' ');
  std::vector<ShownLetter> line = shown_letters(text);
  const auto is_not_blank = [](const ShownLetter& letter) { return letter.code_point != ' '; };
  const size_t lead = static_cast<size_t>(std::find_if(line.begin(), line.end(), is_not_blank) - line.begin());
  line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(lead));
  // The column counts from the start of the untrimmed line: 10 with 4 leading blanks becomes 6. It
  // is held within the line, so the iterator sums below stay valid.
  const size_t column = hit.column > lead ? std::min(hit.column - lead, line.size()) : 0;
  const Letters whole{line.begin(), line.end()};
  if (columns_of(whole) <= room) return utf8_of(whole);
  const size_t word_end = std::min(column + word_length, line.size());
  // The word ends early enough to keep the line's start. With room 24 and one-column letters, a
  // word of 5 at column 2 needs 7 + 3 columns, so the first 21 letters are shown, then the dots.
  if (columns_of({line.begin(), line.begin() + static_cast<std::ptrdiff_t>(word_end)}) + kCut.size() <= room)
    return utf8_of(fitted_start(whole, room - kCut.size())) + std::string(kCut);
  // Otherwise the line is cut in front. A word at column 30 starts the piece at column 26; if the
  // line has 40 letters, the remaining 14 and the dots take 17 columns and reach the line's end.
  const Letters from_word{
      line.begin() + static_cast<std::ptrdiff_t>(column > kLeadBeforeWord ? column - kLeadBeforeWord : 0), line.end()};
  if (kCut.size() + columns_of(from_word) <= room) return std::string(kCut) + utf8_of(from_word);
  // Cut at both ends: room 24 leaves 18 columns between the dots. The room must be at least 6
  // here, or the unsigned subtraction wraps round.
  return std::string(kCut) + utf8_of(fitted_start(from_word, room - 2 * kCut.size())) + std::string(kCut);
}

void find_in_texts(Program& program) {
  std::optional<std::string> archive_path;
  std::optional<Problem> cause;
  TextArchive archive;
  // Once open, the archive is read as it was then, whatever a store does.
  const bool answered = read_when_no_store_is_under_way(program.current_data_directory, {}, [&] {
    archive_path = data_archive_file(program.current_data_directory);
    // False makes the caller look for a store again and retry if it sees one; with none in sight,
    // the missing archive is accepted as the answer.
    if (!archive_path) return false;
    cause = archive.open(*archive_path);
    return !cause;
  });
  if (!answered) {
    show_message(program, std::string(kIndent) + "A store is under way; try F again in a moment.");
    return;
  }
  // Both are tested because cause may remain from an earlier attempt when the last one found no
  // archive.
  if (archive_path && cause) {
    show_message(program, cannot_search_message(*archive_path, cause->text));
    return;
  }
  set_colour(program, 14);
  program.console.locate(kPromptRow, 1);
  // As typed: any letter is looked for, as karvent --find looks for it. A
  // line that is not UTF-8 (a terminal in another character set) is read as
  // code page 437.
  std::string word = without_surrounding_blanks(ask_typed_line(program, kFindPrompt));
  if (word.empty()) return;
  if (!is_valid_utf8(word)) word = cp437_to_utf8(word);
  const Catalogue catalogue = read_catalogue(program);
  // Without an archive the finding is empty, and the results screen shows its headings with no
  // hits.
  const TextFinding finding = archive_path ? find_word(archive, catalogue.active, word) : TextFinding{};
  // Counted after the conversion to UTF-8, in characters and not bytes, since shown_line adds the
  // length to a letter position.
  show_hits(program, finding, catalogue, code_points_in(word));
  if (!finding.skipped.empty()) show_message(program, skipped_message(finding.skipped));
}

}  // namespace karvent
