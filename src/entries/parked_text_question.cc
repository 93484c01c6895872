// SPDX-License-Identifier: MIT
#include "entries/parked_text_question.h"

#include <ctime>
#include <vector>

#include "catalogue/program.h"
#include "screen/prompts.h"
#include "search/archive_members.h"

namespace karvent {
namespace {

// Decides whether editing entry n starts from a parked text or from the stored one.
// offer_parked_text takes the newest parked text, prints on row 22 a note that rests on a checksum
// comparison with the archive, then asks its question and acts on the reply. The text goes back to
// the caller only for a yes; a drop, any other reply and an entry without parked texts all give
// nothing back.
constexpr int kNoteRow = 22;
constexpr std::int64_t kBillion = 1'000'000'000;

// Month, day, hours and minutes of the user's own clock: "12-21 09:17".
std::string local_time_text(std::int64_t when) {
  const std::time_t seconds = static_cast<std::time_t>(when / kBillion);
  struct tm local {};
  ::localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%m-%d %H:%M", &local);
  return text;
}

}  // namespace

std::string parked_text_question(int n, const ParkedText& text) {
  const std::string why = text.record ? std::string(reason_words(text.record->reason)) : "origin unknown";
  return std::to_string(n) + ": a text not yet stored (" + why + ", " + local_time_text(text.when) +
         "). Edit it? Y/N/D";
}

StoredSince stored_text_since(std::string_view data_directory, int n, const ParkedText& text) {
  // With no record, or one that does not know its starting point, there is no earlier sum to
  // compare with.
  if (!text.record || !text.record->started_from.known) return StoredSince::kCannotTell;
  const std::optional<ArchiveMembers> members = ArchiveMembers::of(data_directory);
  if (!members) return StoredSince::kCannotTell;
  const std::optional<MemberFacts> member = members->member(n);
  const std::optional<TextSum>& then = text.record->started_from.sum;
  // With no member in the archive now, a text that also started from none is unchanged; one that
  // started from a sum has lost its stored text since.
  if (!member) return then ? StoredSince::kChanged : StoredSince::kSame;
  if (!member->sum) return StoredSince::kCannotTell;
  // A member that exists now while the text started from none counts as changed.
  return then && *then == *member->sum ? StoredSince::kSame : StoredSince::kChanged;
}

std::string parked_text_note(size_t more, StoredSince since) {
  std::string note = "   ";
  if (more > 0) note += std::to_string(more) + " more not yet stored. ";
  switch (since) {
    case StoredSince::kSame:
      return note + "The stored text is the one it started from.";
    case StoredSince::kChanged:
      return note + "The stored text changed since.";
    case StoredSince::kCannotTell:
      break;
  }
  return note + "Whether the stored text changed since is not known.";
}

std::optional<ParkedText> offer_parked_text(Program& program, int n) {
  const std::vector<ParkedText> texts = parked_texts_of(program.current_data_directory, n);
  if (texts.empty()) return std::nullopt;
  const ParkedText& newest = texts.front();
  Console& console = program.console;
  console.locate(kNoteRow, 1);
  console.print(kClearingLine);
  console.locate(kNoteRow, 1);
  // The newest text is the one asked about, so three parked texts make the note say "2 more".
  console.print(parked_text_note(texts.size() - 1, stored_text_since(program.current_data_directory, n, newest)));
  const std::string reply = ask_on_message_line(program, parked_text_question(n, newest));
  if (is_yes(reply)) return newest;
  // Only a bare D or d drops the text; any other reply that is not a yes leaves it parked.
  if (reply == "D" || reply == "d") drop_parked_text(program.current_data_directory, newest, n);
  return std::nullopt;
}

}  // namespace karvent
