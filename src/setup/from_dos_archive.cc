// SPDX-License-Identifier: MIT
#include "setup/from_dos_archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <system_error>

#include "base/fatal_error.h"
#include "base/whole_files.h"
#include "search/text_archive.h"
#include "setup/from_dos_backup.h"
#include "setup/from_dos_members.h"
#include "setup/from_dos_report.h"
#include "setup/from_dos_texts.h"
#include "setup/from_dos_tools.h"
#include "setup/from_dos_zip.h"
#include "setup/from_dos_zip_writer.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// Converts the texts of one data archive to UTF-8 and writes the outcome as a separate zip
// archive. convert_archive notes the member names first, then gives a zip archive to convert_zip,
// which replaces texts in a copy, and the other formats to convert_other_format, which builds a
// new zip archive from members taken out by an outside tool. Both record the fate of the members
// in one shared ArchiveTexts. Converted bytes are made late, when libzip opens a HeldSource, so
// what its function refers to must live until the writer is closed. check_result runs before the
// result is announced.
[[noreturn]] void damaged(const ArchiveTexts& texts, const std::string& why) {
  throw FatalError(error_number::kAccessDenied, {texts.archive.string() + " is damaged: " + why + "."},
                   FatalError::Text::kUtf8);
}

// A directory that is there already is no error, for create_directories reports only a real
// failure.
void make_directory(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) throw_for_file(error.value(), "make the directory", path);
}

// "text 3 of 12" on a terminal, on one line written over and over, which
// is erased when the last is done or the work stops.
class Progress {
 public:
  Progress(std::ostream* out, const ArchiveTexts& texts, int total) : out_(out), texts_(texts), total_(total) {}
  ~Progress() {
    // Erases only where something was drawn. Being in the destructor, this also happens when an
    // exception ends the work, so the error starts on a clean line.
    if (out_ != nullptr && done_ > 0) *out_ << "\r\x1b[K" << std::flush;
  }
  // A copy would erase the line a second time when destroyed.
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void next() {
    if (out_ == nullptr) return;
    ++done_;
    *out_ << "\r\x1b[K" << shown_text(texts_.archive.string()) << ": text " << done_ << " of " << total_ << std::flush;
  }

 private:
  std::ostream* out_;
  // Held by reference, so the ArchiveTexts must outlive this object.
  const ArchiveTexts& texts_;
  int total_;
  int done_ = 0;
};

// A text's fate by its bytes; the bytes it goes into the new archive with.
std::string text_as_converted(const std::string& name, std::string bytes, ArchiveTexts& texts) {
  // Each of the three kinds leaves exactly one trace in `texts`, so this must run once per member;
  // convert_other_format sees to that with `counted`.
  switch (kind_of_text(bytes)) {
    case TextKind::kUtf8:
      ++texts.already_utf8;
      return bytes;
    case TextKind::kNotText:
      texts.left_alone.push_back({name, "not a text: it holds zero bytes"});
      return bytes;
    case TextKind::kCodePage:
      break;
  }
  texts.converted.push_back(name);
  return utf8_of_code_page_text(bytes);
}

// Gives the first reason that applies, or an empty string for a member to convert. The repeated
// name comes first: an encrypted member whose name is held twice is listed as "its name is held 2
// times". As the count belongs to the name, every holder of it is left alone, not just the later
// ones.
std::string why_left_alone(const std::string& name, bool encrypted, bool link, bool folder, int times_named) {
  if (times_named > 1) return "its name is held " + std::to_string(times_named) + " times";
  if (encrypted) return "password-protected";
  if (link) return "a symbolic link";
  if (folder) return "a folder";
  if (!is_entry_member_name(name)) return "not named by an entry number";
  return "";
}

// Works on ZipMember and DosMember alike, needing only `name`. The names 1, 2, 1 give {1: 2, 2:
// 1}, so looking up a member of the same list with at() cannot fail.
template <typename Member>
std::map<std::string, int> times_named(const std::vector<Member>& members) {
  std::map<std::string, int> times;
  for (const Member& member : members) ++times[member.name];
  return times;
}

// One member's bytes held while libzip reads them: made by `make` when
// libzip opens it.
class HeldSource : public MemberSource {
 public:
  explicit HeldSource(std::function<std::string()> make) : make_(std::move(make)) {}
  void open() override {
    // Made anew at each open, and read from the start again, so the source can be opened more than
    // once.
    bytes_ = make_();
    at_ = 0;
  }
  std::size_t read(char* into, std::size_t size) override {
    // At the end nothing is left and 0 is returned, which tells the reader that the data is over.
    const std::size_t n = std::min(size, bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, n, into);
    at_ += n;
    return n;
  }
  // The swap gives the memory back at once, where clear() could keep it; otherwise the texts
  // already written would pile up until the writer goes.
  void close() override { std::string().swap(bytes_); }

 private:
  std::function<std::string()> make_;
  std::string bytes_;
  std::size_t at_ = 0;
};

// ---- zip archives: read in place, the converted texts replaced in a copy.

struct ZipText {
  // The place in the full member list, counting those left alone, since ZipWriter::replace
  // addresses the member by it. With members README, 1, 2 the text 1 has index 1.
  std::uint64_t index = 0;
  ZipMember member;
};

// The members to look at, in the archive's order; the rest are noted.
std::vector<ZipText> texts_of_zip(const std::vector<ZipMember>& members, ArchiveTexts& texts) {
  const std::map<std::string, int> times = times_named(members);
  std::vector<ZipText> chosen;
  for (std::uint64_t k = 0; k < members.size(); ++k) {
    const ZipMember& member = members[k];
    const std::string why =
        why_left_alone(member.name, member.encrypted, member.link, member.folder, times.at(member.name));
    if (why.empty()) {
      chosen.push_back({k, member});
    } else {
      texts.left_alone.push_back({member.name, why});
    }
  }
  return chosen;
}

void open_in_place(TextArchive& archive, const ArchiveTexts& texts) {
  if (const std::optional<Problem> cause = archive.open(texts.archive.string())) {
    throw FatalError(error_number::kAccessDenied, {texts.archive.string() + " cannot be read: " + cause->text + "."},
                     FatalError::Text::kUtf8);
  }
}

// Each text is read where it lies in the archive, one after another, and
// only the kind of each is kept: a second run over a converted catalogue
// does nothing else.
std::vector<ZipText> zip_texts_to_convert(const std::vector<ZipText>& chosen, ArchiveTexts& texts,
                                          std::ostream* progress) {
  // Finds a text by the number that read_texts reports. The pointers lead into `chosen` and are
  // used only within this function; what is returned are copies, so the caller may pass a
  // temporary.
  std::map<int, const ZipText*> by_number;
  for (const ZipText& text : chosen) by_number[std::stoi(text.member.name)] = &text;
  TextArchive archive;
  open_in_place(archive, texts);
  Progress shown(progress, texts, static_cast<int>(chosen.size()));
  std::vector<ZipText> to_convert;
  std::vector<SkippedText> skipped;
  // The first function picks the texts by number, which is why at() in the second always finds its
  // text.
  archive.read_texts([&](int n) { return by_number.contains(n); },
                     [&](int n, std::string_view bytes) {
                       // Gives a request to stop its chance between two texts.
                       stop_if_asked();
                       const ZipText& text = *by_number.at(n);
                       switch (kind_of_text(bytes)) {
                         case TextKind::kUtf8:
                           ++texts.already_utf8;
                           break;
                         case TextKind::kNotText:
                           texts.left_alone.push_back({text.member.name, "not a text: it holds zero bytes"});
                           break;
                         case TextKind::kCodePage:
                           texts.converted.push_back(text.member.name);
                           to_convert.push_back(text);
                           break;
                       }
                       shown.next();
                     },
                     skipped);
  // A chosen text that could not be read has no known kind, so the whole archive is refused rather
  // than converted in part.
  if (!skipped.empty()) {
    damaged(texts,
            "text " + std::to_string(skipped.front().number) + " cannot be read (" + skipped.front().cause + ")");
  }
  return to_convert;
}

// Works in two passes: the first finds the texts to convert, the second reads just those again
// while the copy is written, so their converted bytes need not all be held at once.
void convert_zip(ArchiveTexts& texts, const fs::path& result, std::ostream* progress) {
  const std::vector<ZipMember> members = zip_members(texts.archive);
  texts.members = static_cast<int>(members.size());
  const std::vector<ZipText> to_convert = zip_texts_to_convert(texts_of_zip(members, texts), texts, progress);
  // Returns before anything is written, which leaves no file at `result` for an archive that needs
  // no change.
  if (to_convert.empty()) return;

  copy_file_contents(texts.archive, result, 0600);
  // Texts are read from the original while the copy is being changed. Declared before the writer,
  // it also outlives the functions below that refer to it.
  TextArchive original;
  open_in_place(original, texts);
  ZipWriter writer(result, false);
  for (const ZipText& text : to_convert) {
    const int number = std::stoi(text.member.name);
    writer.replace(text.index, std::make_unique<HeldSource>([&original, number] {
                     std::string bytes;
                     original.copy_text(number, [&](std::string_view piece) { bytes.append(piece); });
                     return utf8_of_code_page_text(bytes);
                   }),
                   {text.member.dos_time, text.member.dos_date, std::nullopt});
  }
  writer.close();
}

// ---- ARJ, LHA and ARC: each member taken out alone, by its place.

// Takes `member` out of `archive` by its tool, in a folder of its own in
// `work`, and gives its bytes; nothing of it is left in `work`.
std::string take_out(const DosArchive& archive, const DosMember& member, const ArchiveTexts& texts) {
  // An empty member needs no tool.
  if (member.data_length == 0 && member.size == 0) return "";
  // arj adds ".arj" to a name without an extension.
  const fs::path alone = texts.work / ("member." + std::string(format_name(archive.format)));
  const fs::path into = texts.work / "out";
  std::error_code ignored;
  // Whatever lies there must go first, for the files found after the run are counted.
  fs::remove_all(into, ignored);
  ::unlink(alone.c_str());
  make_directory(into);
  write_one_member_archive(archive, member, alone);
  const Extractor extractor = *extractor_for(archive.format, alone, into, program_on_path);
  ToolRun extract{{extractor.program}, "take member " + member.name + " out of " + texts.archive.string(), false, {}};
  extract.arguments.insert(extract.arguments.end(), extractor.arguments.begin(), extractor.arguments.end());
  // nomarch writes into the directory it is started in.
  if (extractor.program == "nomarch") extract.start_in = into;
  try {
    run_tool(extract);
  } catch (const FatalError& failure) {
    // Comes before the damage is reported, so that a tool cut short by a request to stop does not
    // make the archive look damaged.
    stop_if_asked();
    std::string why = failure.utf8_advice().empty() ? failure.what() : failure.utf8_advice().front();
    // damaged() adds a full stop of its own.
    if (why.ends_with('.')) why.pop_back();
    damaged(texts, why);
  }
  ::unlink(alone.c_str());
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(into, ignored), end; !ignored && it != end; it.increment(ignored)) {
    // is_regular_file follows links, hence the second test: a link to a file is not the member's
    // data.
    if (it->is_regular_file(ignored) && !it->is_symlink(ignored)) files.push_back(it->path());
  }
  // Exactly one file is expected, and it is taken whatever its name or depth.
  if (files.size() != 1) damaged(texts, extractor.program + " took nothing out of member " + member.name);
  std::string bytes = read_whole_file(files.front());
  fs::remove_all(into, ignored);
  // Catches a tool that reports success but wrote too little or too much.
  if (bytes.size() != member.size) {
    damaged(texts, "member " + member.name + " holds " + std::to_string(bytes.size()) + " bytes, not the " +
                       std::to_string(member.size) + " its header gives");
  }
  return bytes;
}

MemberTime time_of(const DosMember& member) { return {member.dos_time, member.dos_date, member.unix_time}; }

// Every member goes into the new archive in the original order, including those left alone, whose
// data is taken out and stored unchanged. Folders and links are listed as left alone too, then
// added as what they are.
void convert_other_format(ArchiveTexts& texts, const fs::path& result, std::ostream* progress) {
  const DosArchive archive = read_dos_archive(texts.archive, texts.format);
  texts.members = static_cast<int>(archive.members.size());
  const std::map<std::string, int> times = times_named(archive.members);
  int total = 0;
  for (const DosMember& member : archive.members) {
    // Adds 1 for each member without a reason to be left alone, so the total is known before the
    // first text is shown.
    total += why_left_alone(member.name, member.encrypted, member.link, member.folder, times.at(member.name)).empty();
  }
  // Declared before the writer, as are `archive` and `times`, because the functions given to the
  // writer refer to it.
  Progress shown(progress, texts, total);
  ZipWriter writer(result, true);
  for (const DosMember& member : archive.members) {
    const std::string why =
        why_left_alone(member.name, member.encrypted, member.link, member.folder, times.at(member.name));
    if (!why.empty()) texts.left_alone.push_back({member.name, why});
    if (member.folder) {
      writer.add_folder(member.name, time_of(member));
    } else if (member.link) {
      writer.add_link(member.name, member.link_target, time_of(member));
    } else {
      const bool text = why.empty();
      // Counted once, should libzip read a member twice.
      writer.add_file(
          member.name,
          std::make_unique<HeldSource>([&archive, &member, &texts, &shown, text, counted = false]() mutable {
            stop_if_asked();
            std::string bytes = take_out(archive, member, texts);
            // A file left alone keeps its bytes as they are, and its reason is already listed.
            if (!text) return bytes;
            if (counted) return kind_of_text(bytes) == TextKind::kCodePage ? utf8_of_code_page_text(bytes) : bytes;
            counted = true;
            bytes = text_as_converted(member.name, std::move(bytes), texts);
            shown.next();
            return bytes;
          }),
          time_of(member));
    }
  }
  writer.close();
}

// The finished archive must hold every member the original held, under the
// same names in the same order, and unzip must read back what was put into
// it (all of it, for an archive of another format).
void check_result(const ArchiveTexts& texts, const fs::path& result, const std::vector<std::string>& original_names) {
  std::vector<std::string> names;
  for (const ZipMember& member : zip_members(result)) names.push_back(member.name);
  // Compares order and repeats as well as the names themselves.
  if (names != original_names) {
    throw FatalError(
        error_number::kAccessDenied,
        {"The zip archive made of " + texts.archive.string() + " does not hold its members; it is not used."},
        FatalError::Text::kUtf8);
  }
  std::vector<std::string> test{"unzip", "-tqq", "-P", "", result.string()};
  // In a zip archive only the replaced texts are tested, since the other members may be ones unzip
  // cannot read, such as encrypted ones. The list is not empty here: convert_archive returns
  // earlier when nothing was converted, and without names unzip would test everything.
  if (texts.format == ArchiveFormat::kZip) test.insert(test.end(), texts.converted.begin(), texts.converted.end());
  run_tool({test, "read back the converted copy of " + texts.archive.string(), true, {}});
}

}  // namespace

// Another format gives a result even if none of its texts needed converting, because the format
// itself changes; a zip archive gives one only for converted texts.
ArchiveTexts convert_archive(const fs::path& archive, ArchiveFormat format, const fs::path& work,
                             const fs::path& result, std::ostream* progress) {
  ArchiveTexts texts;
  texts.archive = archive;
  texts.format = format;
  texts.work = work;
  make_directory(work);
  std::vector<std::string> original_names;
  if (format == ArchiveFormat::kZip) {
    for (const ZipMember& member : zip_members(archive)) original_names.push_back(member.name);
    convert_zip(texts, result, progress);
    if (texts.converted.empty()) return texts;
  } else {
    for (const DosMember& member : read_dos_archive(archive, format).members) original_names.push_back(member.name);
    convert_other_format(texts, result, progress);
  }
  check_result(texts, result, original_names);
  // Set only after the check has passed, so changes() is true just for a result that was read
  // back.
  texts.result = result;
  return texts;
}

}  // namespace karvent
