// SPDX-License-Identifier: MIT
// <data dir>UNSTORED/: texts that are not (or not yet) in the archive, each
// the only copy there is of it, so none ever waits in the working directory
// where the next extract, COPY or DEL would write over it or delete it.
//
// Every parked text has a record beside it ("12" and "12.record"), written
// and synced before the text is linked in: the entry it belongs to (none
// for a file found in the working directory), why it is there, when, and
// the checksum of the stored text it started from. A text belongs to the
// catalogue of the folder it lies in, and to the entry its record names:
// only then is it offered, always with a question. A plain "12" or "12.k"
// with no record (parked before records were kept, or put there by hand)
// belongs to the entry of its name, its origin unknown. Texts are ordered
// by their records' time, never by their names.
//
// Paths are in code page 437, as the data directory lines hold them; every
// failure throws FatalError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/crc32.h"

namespace karvent {

constexpr std::string_view kUnstoredFolderName = "UNSTORED";
constexpr std::string_view kRecordSuffix = ".record";

enum class ParkReason {
  kFailedStore,    // its store failed
  kInterrupted,    // a command was cut short while it was edited or imported
  kFoundInTheWay,  // a file of an entry's name that lay in the working directory
  kBroughtBack,    // an earlier version, waiting for E to store it
};

// The stored text a parked one started from: none (a new entry), one of
// this sum, or not known (another archiver).
struct StartingPoint {
  bool known = false;
  std::optional<TextSum> sum;  // nothing where there was no stored text
};

struct ParkRecord {
  std::optional<int> entry;  // nothing: found in the way, never offered
  ParkReason reason = ParkReason::kFailedStore;
  std::int64_t when = 0;  // UTC, nanoseconds since 1970
  StartingPoint started_from;
};

std::string record_text(const ParkRecord& record);
std::optional<ParkRecord> parse_record(std::string_view text);

// "failed store", "interrupted", ...: the words of the question of E.
std::string_view reason_words(ParkReason reason);

struct ParkedText {
  std::string path;                  // the text
  std::string name;                  // its name in the folder
  std::optional<ParkRecord> record;  // nothing where it has none
  std::int64_t when = 0;             // the record's time, else the file's

  // The entry this text belongs to, where it belongs to one.
  std::optional<int> entry() const;
};

// The folder of a data directory: its prefix + "UNSTORED/", so
// "UNSTORED/" in the working directory for an empty data directory line.
std::string unstored_folder(std::string_view data_directory);

// Every plain parked text of the folder (links and folders are none).
std::vector<ParkedText> parked_texts(std::string_view data_directory);

// Those that belong to entry n, the newest first.
std::vector<ParkedText> parked_texts_of(std::string_view data_directory, int n);

// The time now, as records hold it.
std::int64_t time_now();

// Moves the file `file` (a path in the working directory) into the folder,
// named after the record's entry (a found file after its own name) with
// the lowest suffix where neither a text nor a record stands, its record
// written first; gives back the new path. A kill between the two
// leaves a record without its text, which the next start removes.
std::string park_file(std::string_view data_directory, const std::string& file, const ParkRecord& record);

// Puts `file` in the place of the parked text `parked`, with a new record:
// after its store failed again, the edited text is the one kept.
void replace_parked_text(const ParkedText& parked, const std::string& file, const ParkRecord& record);

// The text and then its record.
void remove_parked_text(const std::string& path);

// Moves the text into VERSIONS/N/ of its data directory, where nothing is
// removed unasked, and then removes its record; gives back the new path.
std::string drop_parked_text(std::string_view data_directory, const ParkedText& parked, int n);

// Records whose text is missing (a kill between the two).
void remove_records_without_text(std::string_view data_directory);

// A new file `to` with the bytes of the parked text, whole or not at all.
void copy_parked_text(const std::string& parked, const std::string& to);

}  // namespace karvent
