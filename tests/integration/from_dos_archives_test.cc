// SPDX-License-Identifier: MIT
// karvent --from-dos on catalogues kept with other DOS archivers, on zip
// archives with members the catalogue never made, and under faults: a
// kill at every step, a catalogue or a second run at work at the same
// time, a file size limit. The real program, zip, unzip, 7zz, arj, lha and
// nomarch run in a temporary folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "setup/from_dos.h"
#include "support/dos_archive_writer.h"
#include "support/lock_holder.h"
#include "support/peak_space.h"
#include "support/pseudo_terminal.h"
#include "support/real_catalogue.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Members = std::map<std::string, std::string>;

// The accented letters are code page 437 bytes: 0x88 is e with a circumflex, 0x85 is a with a
// grave and 0x8a is e with a grave. The constants ending in Utf8 hold the same text as conversion
// must leave it, so 0x88 becomes the two bytes 0xc3 0xaa and the text grows.
const std::string kCrepes = "Cr\x88pes \x85 la cr\x8ame\r\n";
const std::string kCrepesUtf8 = "Cr\xc3\xaapes \xc3\xa0 la cr\xc3\xa8me\r\n";
const std::string kMuesli = "M\x81sli\r\n";
const std::string kMuesliUtf8 = "M\xc3\xbcsli\r\n";
// Pure ASCII reads the same in code page 437 and in UTF-8, so one constant serves both as what
// goes in and as what must come out.
const std::string kPlain = "plain\r\n";

const std::string kDosConfig =
    "EDIT\r\nLIST\r\nPKUNZIP -o\r\nPKZIP -u\r\n\r\n\r\nC:\\KARVENT\\NOTES\\\r\nC:\\KARVENT\\\r\n\r\n\r\n\r\n";
const std::string kLinuxConfig =
    "eval \"${VISUAL:-${EDITOR:-$(command -v editor||echo vi)}}\"\r\neval \"${PAGER:-$(command -v pager||echo "
    "less)}\"\r\nunzip -o -qq\r\nzip -q\r\n\r\n\r\nnotes/\r\n\r\n\r\n\r\n\r\n";

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The report folds a long line by a newline and four spaces. Those five characters become one
// space again, so "left\n    alone" reads "left alone" and a test can look for a whole sentence
// wherever it was folded. Lines indented by two spaces keep their own line. Each replacement
// removes a newline and adds none, so the loop ends.
std::string unwrapped(std::string text) {
  for (std::size_t at; (at = text.find("\n    ")) != std::string::npos;) text.replace(at, 5, " ");
  return text;
}

// Builds a full index of 999 records whatever the argument: index_with_active(2) has entries 1 and
// 2 in use and 3 to 999 not used. With 0 no entry is in use.
std::string index_with_active(int active) {
  std::string bytes;
  for (int n = 1; n <= 999; ++n) {
    bytes += n <= active ? index_record('Y', "entry " + std::to_string(n)) : index_record('N', "...... Not used");
  }
  return bytes;
}

// In the order of the map: lha_archive and the others take members in
// their order, names held twice included.
std::vector<DosMemberToWrite> in_order(const Members& members) {
  // The keys are strings and sort by character, so members 1, 2 and 12 are written in the order 1,
  // 12, 2.
  std::vector<DosMemberToWrite> list;
  for (const auto& [name, bytes] : members) list.push_back({name, bytes});
  return list;
}

// Compared with what member_time reads, both for archives from the archive writers and for those
// the real arj makes after the touch in make_arj. The two therefore have to carry the same moment;
// a change to one needs the other changed too.
const std::string kDosTimeListed = kWrittenTimeListed;

// A catalogue copied from DOS: data directory 1 is notes\, 2 the folder
// itself (with a zip archive), each with an index.
class Catalogue {
 public:
  // The io folder lies beside the catalogue folder and not in it, so captured output, scratch
  // files and tool links never show up in the listings of the catalogue that the tests compare.
  Catalogue() : folder_(root_.path() / "karvent"), io_(root_.path() / "io") {
    fs::create_directories(folder_ / "notes");
    fs::create_directories(io_);
    // The program gets this as TMPDIR, a folder of its own, so whatever is found here after a run
    // was left by that run or put here by the test.
    fs::create_directories(io_ / "tmp");
    write_file(path("karvent.cfg"), kDosConfig);
    // With no active entry, notes/ may lack an archive without the run complaining, so a test that
    // puts none there can still expect exit status 0. The folder's own index has one active entry,
    // matched by member 1 of kardata.zip.
    write_file(path("notes/karvent.key"), index_with_active(0));
    write_file(path("karvent.key"), index_with_active(1));
    make_zip("kardata.zip", {{"1", kMuesli}});
  }

  fs::path path(const std::string& relative) const { return folder_ / relative; }
  const fs::path& folder() const { return folder_; }
  const fs::path& io() const { return io_; }

  // Writes the members as files in a scratch folder and zips them by bare name from inside it. zip
  // updates an archive that is already there instead of starting afresh, so a test wanting other
  // contents under the same name removes the old one first. ASSERT_EQ needs a void function, and
  // its failure leaves this function alone: the caller goes on.
  void make_zip(const std::string& archive, const Members& members) const {
    const fs::path scratch = io_ / "scratch";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    std::string names;
    for (const auto& [name, bytes] : members) {
      write_file(scratch / name, bytes);
      names += " " + shell_quoted(name);
    }
    // touch gives the files one fixed time before zip reads them, so the times stored do not
    // depend on when the test runs.
    ASSERT_EQ(run_through_shell("cd " + shell_quoted(scratch.string()) + " && TZ=UTC touch -d '2001-02-03 04:05:06'" +
                                names + " && zip -q " + shell_quoted(path(archive).string()) + names)
                  .exit_status,
              0);
  }
  // Works as make_zip does, but with the real arj, whose headers differ from those of a DOS
  // archiver in how they keep times. The tests about dates rely on that.
  void make_arj(const std::string& archive, const Members& members) const {
    const fs::path scratch = io_ / "scratch";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    std::string names;
    for (const auto& [name, bytes] : members) {
      write_file(scratch / name, bytes);
      names += " " + shell_quoted(name);
    }
    // arj reports on standard output as it adds members; that is dropped, and the exit status
    // alone decides.
    ASSERT_EQ(run_through_shell("cd " + shell_quoted(scratch.string()) + " && TZ=UTC touch -d '2001-02-03 04:05:06'" +
                                names + " && arj a " + shell_quoted(path(archive).string()) + names + " >/dev/null")
                  .exit_status,
              0);
  }

  // Lists the names with unzip, then prints the members one by one into a file and reads it back.
  // The map forgets their order and keeps one entry for a name held twice, so zip_listing serves
  // where either matters. A missing archive gives an empty map, because the shell creates the
  // names file even when unzip fails.
  Members members(const std::string& archive) const {
    Members found;
    run_through_shell("unzip -Z1 " + shell_quoted(path(archive).string()) + " > " +
                      shell_quoted((io_ / "names").string()) + " 2>/dev/null");
    std::istringstream names(read_file(io_ / "names"));
    for (std::string name; std::getline(names, name);) {
      // unzip takes the name as a pattern, so this suits plain names such as entry numbers and not
      // names with brackets or asterisks.
      run_through_shell("unzip -p " + shell_quoted(path(archive).string()) + " " + shell_quoted(name) + " > " +
                        shell_quoted((io_ / "member").string()));
      found[name] = read_file(io_ / "member");
    }
    return found;
  }
  // Reads the sortable time that unzip prints just before the name: eight digits of date, a dot
  // and six of time, fifteen characters in all. UTC is set so that the result does not vary with
  // the machine's time zone.
  std::string member_time(const std::string& archive, const std::string& name) const {
    run_through_shell("TZ=UTC unzip -Z -T " + shell_quoted(path(archive).string()) + " " + shell_quoted(name) + " > " +
                      shell_quoted((io_ / "time").string()) + " 2>/dev/null");
    const std::string listing = read_file(io_ / "time");
    // The space before the name and the newline after it keep a search for 2 from matching the end
    // of 12.
    const std::size_t end = listing.find(" " + name + "\n");
    // When the name is not found, or too little stands before it for the subtraction, the whole
    // listing is returned, and the failing comparison then shows what unzip printed.
    return end == std::string::npos || end < 15 ? listing : listing.substr(end - 15, 15);
  }

  // `before` goes before the program on the shell's line (ulimit, a PATH).
  ProcessEnd from_dos(const std::string& before = "", const std::string& environment = "") const {
    // exec puts the program in the shell's place, so the status or signal returned is its own. The
    // shell finds env by its own PATH, before a PATH given in `environment` takes effect, so env
    // need not be among the tools allowed there. Standard input is /dev/null, so the program
    // cannot wait for an answer. The output files are overwritten by each run.
    return run_through_shell("cd " + shell_quoted(folder_.string()) + " && " + before +
                             " exec env -u COMSPEC TMPDIR=" + shell_quoted((io_ / "tmp").string()) + " " + environment +
                             " " + shell_quoted(KARVENT_PATH) + " --from-dos < /dev/null > " +
                             shell_quoted((io_ / "out").string()) + " 2> " + shell_quoted((io_ / "err").string()));
  }
  // out() and err() give the texts of the latest run with folded lines joined. A test that needs
  // an earlier run's output has to read it before running again.
  std::string out() const { return unwrapped(read_file(io_ / "out")); }
  std::string err() const { return unwrapped(read_file(io_ / "err")); }
  // Keeps the folds and the bytes as printed, for the checks on line width and on control
  // characters.
  std::string raw_out() const { return read_file(io_ / "out"); }

  // The commands after "To undo it all:", run in the folder.
  void undo() const {
    // Takes the command from the latest run's report, so undo() must follow the run that printed
    // it. The label is 17 characters long, and the command reaches from there to the end of the
    // line; it is whole because out() has joined the folds.
    const std::string out = this->out();
    const std::size_t at = out.find("To undo it all:  ");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string command = out.substr(at + 17, out.find('\n', at) - at - 17);
    ASSERT_EQ(run_through_shell("cd " + shell_quoted(folder_.string()) + " && " + command).exit_status, 0) << command;
  }

  // The folder without its backups, as the catalogue sees it.
  FileTree catalogue_files() const {
    // The prefix covers the backup folder, a numbered one such as from-dos-backup-2, and the
    // journal from-dos-backup.unfinished. Leftovers of these kinds are therefore not noticed here;
    // names_here shows them.
    FileTree files = files_under(folder_);
    std::erase_if(files, [](const auto& file) { return file.first.starts_with("from-dos-backup"); });
    return files;
  }
  // Lists names without their bytes, but with folders and backups included, so it complements
  // catalogue_files: a run that must change nothing is checked with both. Lock files are left out,
  // as a run may leave one without changing the catalogue.
  std::set<std::string> names_here() const {
    std::set<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(folder_)) {
      const fs::path name = item.path().lexically_relative(folder_);
      if (!is_lock_file(name)) names.insert(name.string());
    }
    return names;
  }
  bool temporary_folders_left() const { return !fs::is_empty(io_ / "tmp"); }

  // The environment word of a PATH that holds these tools and no other.
  std::string path_with_only(const std::vector<std::string>& tools) const {
    // Fills a folder with links to the tools named, so a test can decide which archiver the
    // program finds however many are installed. The tools must be installed, which callers check
    // first. The result is meant for the second argument of from_dos, and the folder is emptied by
    // each call.
    const fs::path bin = io_ / "bin";
    fs::remove_all(bin);
    fs::create_directories(bin);
    for (const std::string& tool : tools) {
      run_through_shell("ln -s \"$(command -v " + tool + ")\" " + shell_quoted((bin / tool).string()));
    }
    return "PATH=" + shell_quoted(bin.string());
  }

 private:
  // Has to stay above the two paths: members are initialised in the order they are declared, and
  // both paths are built from this one.
  TempDir root_;
  fs::path folder_;
  fs::path io_;
};

bool tools_installed(const std::vector<std::string>& tools) {
  for (const std::string& tool : tools) {
    if (!tool_installed(tool)) return false;
  }
  return true;
}

// One format with a way to make an archive of it. `make` is a plain function pointer, so the
// lambdas given for it cannot capture and receive the catalogue, the archive's name and the
// members as arguments.
struct FormatCase {
  std::string name;
  std::string archive;  // in notes/
  std::vector<std::string> tools;
  void (*make)(const Catalogue&, const std::string&, const Members&);
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class OtherArchiver : public testing::TestWithParam<FormatCase> {
 protected:
  // A skip here also keeps the test body from running. The snapshot comes last, once the archive
  // is in place, so that the undo is measured against a folder that includes it. The index of
  // notes/ has no active entry, yet the three members are converted: the member's name decides,
  // not the index.
  void SetUp() override {
    if (!tools_installed({"zip", "unzip"})) GTEST_SKIP() << "zip and unzip must be installed";
    if (!tools_installed(GetParam().tools)) GTEST_SKIP() << "needs " << GetParam().tools.front();
    GetParam().make(catalogue, GetParam().archive, {{"1", kCrepes}, {"2", kPlain}, {"12", kMuesli}});
    original = catalogue.catalogue_files();
  }
  Catalogue catalogue;
  FileTree original;
};

// Follows one archive through the whole round: converted into KARDATA.zip, the original moved to
// the backup byte for byte, the configuration rewritten, then the printed undo run. Member 12
// stands for the dates, which have to survive being taken out and packed again.
TEST_P(OtherArchiver, BecomesOneZipArchiveOfTheSameMembersAndTheUndoGivesItBack) {
  ASSERT_EQ(catalogue.from_dos().exit_status, 0) << catalogue.err();
  // Member 2 is plain ASCII and must come through unchanged beside the two that gain UTF-8
  // letters.
  EXPECT_EQ(catalogue.members("notes/KARDATA.zip"), (Members{{"1", kCrepesUtf8}, {"2", kPlain}, {"12", kMuesliUtf8}}));
  EXPECT_EQ(catalogue.member_time("notes/KARDATA.zip", "12"), kDosTimeListed);
  EXPECT_FALSE(fs::exists(catalogue.path("notes/" + GetParam().archive))) << "the original is still in use";
  EXPECT_EQ(read_file(catalogue.path("from-dos-backup/notes/" + GetParam().archive)),
            original.at("notes/" + GetParam().archive));
  EXPECT_EQ(read_file(catalogue.path("karvent.cfg")), kLinuxConfig);
  EXPECT_TRUE(holds(catalogue.out(), "made into the zip archive notes/KARDATA.zip")) << catalogue.out();
  EXPECT_FALSE(catalogue.temporary_folders_left());

  catalogue.undo();
  EXPECT_EQ(catalogue.catalogue_files(), original);
}

TEST_P(OtherArchiver, WithoutAToolForItNothingChangesAndThePackageIsNamed) {
  // The tool that made or reads the archive may well be installed; hiding it behind this PATH
  // makes it missing for the run. zip and unzip stay, so the refusal can only concern the old
  // format.
  const std::string zip_and_unzip_alone = catalogue.path_with_only({"zip", "unzip"});
  // Taken after path_with_only and before the run. It would show a backup folder or a journal left
  // by the refused run, which catalogue_files hides.
  const std::set<std::string> names = catalogue.names_here();
  EXPECT_EQ(catalogue.from_dos("", zip_and_unzip_alone).exit_status, 1);
  EXPECT_TRUE(holds(catalogue.err(),
                    GetParam().archive == "kardata.arc" ? "sudo apt-get install nomarch" : "sudo apt-get install 7zip"))
      << catalogue.err();
  EXPECT_TRUE(holds(catalogue.err(), "Nothing was changed.")) << catalogue.err();
  EXPECT_EQ(catalogue.catalogue_files(), original);
  EXPECT_EQ(catalogue.names_here(), names);
}

// ARJ comes from the real archiver, while the LHA and ARC archives are written byte by byte by the
// test support, so for those the named tool is needed just to take members out. Their file names
// differ in case too, and the new archive is named KARDATA.zip for each.
INSTANTIATE_TEST_SUITE_P(Formats, OtherArchiver,
                         testing::Values(FormatCase{"ArjMadeByArj",
                                                    "kardata.arj",
                                                    {"arj"},
                                                    [](const Catalogue& c, const std::string& a, const Members& m) {
                                                      c.make_arj("notes/" + a, m);
                                                    }},
                                         FormatCase{"LhaOfStoredMembers",
                                                    "KARDATA.LZH",
                                                    {"lha"},
                                                    [](const Catalogue& c, const std::string& a, const Members& m) {
                                                      write_file(c.path("notes/" + a), lha_archive(in_order(m)));
                                                    }},
                                         FormatCase{"ArcOfStoredMembers",
                                                    "kardata.arc",
                                                    {"nomarch"},
                                                    [](const Catalogue& c, const std::string& a, const Members& m) {
                                                      write_file(c.path("notes/" + a), arc_archive(in_order(m)));
                                                    }}),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(FromDosArchives, SevenZipTakesAnLhaArchiveWhereLhaIsMissing) {
  if (!tools_installed({"zip", "unzip", "7zz"})) GTEST_SKIP() << "zip, unzip and 7zz must be installed";
  Catalogue catalogue;
  write_file(catalogue.path("notes/kardata.lzh"), lha_archive({{"1", kCrepes}, {"12", kMuesli}}));
  // lha may be installed on the machine, but this PATH hides it, so the conversion has to fall
  // back on 7zz.
  ASSERT_EQ(catalogue.from_dos("", catalogue.path_with_only({"zip", "unzip", "7zz"})).exit_status, 0)
      << catalogue.err();
  EXPECT_EQ(catalogue.members("notes/KARDATA.zip"), (Members{{"1", kCrepesUtf8}, {"12", kMuesliUtf8}}));
}

// The Linux ARJ writes Unix times where DOS wrote DOS dates, and 7-Zip
// reads them as DOS dates: the dates come from the headers, read here.
TEST(FromDosArchives, ALinuxMadeArjKeepsItsDatesWhere7zzTakesItsMembersOut) {
  if (!tools_installed({"zip", "unzip", "arj", "7zz"})) GTEST_SKIP() << "zip, unzip, arj and 7zz must be installed";
  Catalogue catalogue;
  catalogue.make_arj("notes/kardata.arj", {{"1", kCrepes}, {"12", kMuesli}});
  // arj was needed to make the archive and is now hidden, so 7zz takes the members out while their
  // dates have to come from elsewhere. The check on member 12 fails if the dates 7zz gives are
  // used.
  ASSERT_EQ(catalogue.from_dos("", catalogue.path_with_only({"zip", "unzip", "7zz"})).exit_status, 0)
      << catalogue.err();
  EXPECT_EQ(catalogue.members("notes/KARDATA.zip"), (Members{{"1", kCrepesUtf8}, {"12", kMuesliUtf8}}));
  EXPECT_EQ(catalogue.member_time("notes/KARDATA.zip", "12"), kDosTimeListed);
}

// An archive no tool here reads is named and left alone, and so are lines
// 3 and 4, which would not reach its texts as zip and unzip.
TEST(FromDosArchives, AZooOrUnknownArchiveIsLeftAloneAndSoAreLinesThreeAndFour) {
  if (!tools_installed({"zip", "unzip"})) GTEST_SKIP() << "zip and unzip must be installed";
  // The s suffix builds each string with its full length. Without it the first one would end at
  // its first zero byte, and the file would hold less than the signature needs.
  for (const std::string& bytes : {"ZOO 2.10 Archive.\x1a\0\0\xdc\xa7\xc4\xfd"s, "\x01\x02 no archiver's\r\n"s}) {
    Catalogue catalogue;
    write_file(catalogue.path("notes/KARDATA.DAT"), bytes);
    EXPECT_EQ(catalogue.from_dos().exit_status, 1);
    EXPECT_TRUE(holds(catalogue.out(), "notes/KARDATA.DAT is ")) << catalogue.out();
    EXPECT_TRUE(holds(catalogue.out(), "lines 3 and 4 are left as they were")) << catalogue.out();
    EXPECT_EQ(read_file(catalogue.path("notes/KARDATA.DAT")), bytes);
    EXPECT_EQ(read_file(catalogue.path("karvent.cfg")),
              "eval \"${VISUAL:-${EDITOR:-$(command -v editor||echo vi)}}\"\r\neval \"${PAGER:-$(command -v "
              "pager||echo less)}\"\r\nPKUNZIP -o\r\nPKZIP -u\r\n\r\n\r\nnotes/\r\n\r\n\r\n\r\n\r\n");
    // A second run has nothing to change, but the archive still stands in the way.
    EXPECT_EQ(catalogue.from_dos().exit_status, 1);
    EXPECT_FALSE(holds(catalogue.out(), "Nothing to change")) << catalogue.out();
  }
}

// Members as a hostile or careless archiver may leave them, made with
// Python's zipfile; the flag of "15" is set afterwards as encryption sets it.
const char* const kHostileZip = R"(
import sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path, 'w') as z:
    for name, data in [('12', b'twelve \x82\r\n'), ('11', b'first \x82\r\n'), ('11', b'second \x82\r\n'),
                       ('13', b'thirteen \x82\r\n'), ('./13', b'dot \x82\r\n'), ('../13', b'up \x82\r\n'),
                       ('/13', b'root \x82\r\n'), ('013', b'zero \x82\r\n'), ('notes.txt', b'a name \x82\r\n'),
                       ('old/', b''), ('15', b'secret \x82\r\n')]:
        z.writestr(name, data)
    link = zipfile.ZipInfo('14')
    link.create_system = 3
    link.external_attr = 0o120777 << 16
    z.writestr(link, '12')
data = bytearray(open(path, 'rb').read())
for signature, flag_at in [(b'PK\x03\x04', 6), (b'PK\x01\x02', 8)]:
    at = 0
    while (at := data.find(signature, at)) >= 0:
        name_at = 30 if signature == b'PK\x03\x04' else 46
        size = int.from_bytes(data[at + name_at - 4 if signature == b'PK\x03\x04' else at + 28:][:2], 'little')
        if bytes(data[at + name_at:at + name_at + size]) == b'15':
            data[at + flag_at] |= 1
        at += 4
open(path, 'wb').write(bytes(data))
)";

// Each member's name and bytes in the archive's order, as Python reads them.
const char* const kListZip = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        data = b'' if info.flag_bits & 1 else z.open(info).read()
        sys.stdout.write(info.filename + ' ' + data.hex() + '\n')
)";

TEST(FromDosArchives, OnlyMembersNamedByAnEntryNumberAreConvertedAndTheRestAreListed) {
  // python3 is needed because zip would refuse or tidy away members such as these, and because it
  // reads back repeated names and odd paths that unzip treats in its own way.
  if (!tools_installed({"zip", "unzip", "python3"})) GTEST_SKIP() << "zip, unzip and python3 must be installed";
  Catalogue catalogue;
  const fs::path script = catalogue.io() / "hostile.py";
  const fs::path list = catalogue.io() / "list.py";
  write_file(script, kHostileZip);
  write_file(list, kListZip);
  fs::remove(catalogue.path("kardata.zip"));
  // Python warns about the name written twice; the warning is dropped and the exit status is
  // checked.
  ASSERT_EQ(run_through_shell("python3 " + shell_quoted(script.string()) + " " +
                              shell_quoted(catalogue.path("kardata.zip").string()) + " 2>/dev/null")
                .exit_status,
            0);
  // Reads the archive as it stands at each call: once before the run to build the expectation and
  // once after it for the result.
  const auto listing = [&] {
    run_through_shell("python3 " + shell_quoted(list.string()) + " " +
                      shell_quoted(catalogue.path("kardata.zip").string()) + " > " +
                      shell_quoted((catalogue.io() / "listing").string()));
    return read_file(catalogue.io() / "listing");
  };
  // The newline put in front lets the first member be searched for in the same way as the rest, by
  // a newline before its name. It is taken off again before the lines are compared.
  std::string expected = "\n" + listing();
  // These are the two texts that may change: in the expected listing their byte 82 becomes c3a9,
  // and the other lines stay as Python read them before the run.
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"12", "twelve "}, {"13", "thirteen "}}) {
    std::string hex_before, hex_after;
    // The loop variable is unsigned because a plain char may be signed: 0x82 would then be
    // negative, and so would the index into the digits.
    for (const unsigned char c : text + "\x82\r\n")
      hex_before += "0123456789abcdef"s[c >> 4] + "0123456789abcdef"s.substr(c & 15, 1);
    for (const unsigned char c : text + "\xc3\xa9\r\n")
      hex_after += "0123456789abcdef"s[c >> 4] + "0123456789abcdef"s.substr(c & 15, 1);
    const std::size_t at = expected.find("\n" + name + " " + hex_before + "\n");
    ASSERT_NE(at, std::string::npos) << expected;
    // The 3 stands for the two newlines and the space around the name and its digits. For 12 the
    // text is ten bytes, so 2 + 20 + 3 = 25 characters are replaced.
    expected.replace(at, name.size() + hex_before.size() + 3, "\n" + name + " " + hex_after + "\n");
  }

  ASSERT_EQ(catalogue.from_dos().exit_status, 0) << catalogue.err();
  // zip puts the members it replaced last.
  std::istringstream expected_lines(expected.substr(1)), found_lines(listing());
  // Sets leave the order out of the comparison, and multisets still count a line that occurs more
  // than once, so a member lost or doubled is noticed.
  std::multiset<std::string> expected_set, found_set;
  for (std::string line; std::getline(expected_lines, line);) expected_set.insert(line);
  for (std::string line; std::getline(found_lines, line);) found_set.insert(line);
  EXPECT_EQ(found_set, expected_set);

  const std::string out = catalogue.out();
  // The archive has twelve members. 12 and 13 are converted and ten stay: both of those named 11,
  // five whose names are no entry number, the folder, the encrypted 15 and the link 14. The two
  // named 11 share one line, so ten members give nine lines.
  for (const std::string line :
       {"kardata.zip: 2 of 2 texts made UTF-8 from code page 437.\n",
        "kardata.zip: 10 of 12 members left as they are:\n", "  left alone: 11 (its name is held 2 times)\n",
        "  left alone: ./13 (not named by an entry number)\n", "  left alone: ../13 (not named by an entry number)\n",
        "  left alone: /13 (not named by an entry number)\n", "  left alone: 013 (not named by an entry number)\n",
        "  left alone: notes.txt (not named by an entry number)\n", "  left alone: old/ (a folder)\n",
        "  left alone: 15 (password-protected)\n", "  left alone: 14 (a symbolic link)\n"}) {
    EXPECT_TRUE(holds(out, line)) << "missing: " << line << "in:\n" << out;
  }
}

TEST(FromDosArchives, WhatIsMissingBesideAnIndexOrAnArchiveIsNamed) {
  if (!tools_installed({"zip", "unzip"})) GTEST_SKIP() << "zip and unzip must be installed";
  Catalogue catalogue;
  // Two opposite gaps in one run: notes/ gets an index with entries in use and no archive, and the
  // next line leaves kardata.zip without its index. Both have to be named, not just the first one
  // met.
  write_file(catalogue.path("notes/karvent.key"), index_with_active(2));  // and no archive beside it
  fs::remove(catalogue.path("karvent.key"));
  EXPECT_EQ(catalogue.from_dos().exit_status, 1);
  EXPECT_TRUE(holds(catalogue.out(), "notes/karvent.key has 2 active entries, but notes/ holds no archive KARDATA"))
      << catalogue.out();
  EXPECT_TRUE(holds(catalogue.out(), "kardata.zip has no index KARVENT.KEY beside it")) << catalogue.out();
}

// The run is stopped after each of its steps in turn, as a kill -9 would
// stop it; the next run finishes it, and its undo gives back the folder
// as it was before the first.
TEST(FromDosArchives, AKillAtEveryStepIsFinishedByTheNextRunAndTheUndoRestoresAll) {
  if (!tools_installed({"zip", "unzip", "arj"})) GTEST_SKIP() << "zip, unzip and arj must be installed";
  // Filled by the first interrupted run that was finished, then compared with every later one:
  // wherever the stop came, the end result has to be the same bytes.
  FileTree converted;
  bool finished = false;
  // The number of steps need not be known here. stop_at grows by one until the child gets through
  // without meeting it, and that last round ends the loop.
  for (int stop_at = 1; !finished; ++stop_at) {
    SCOPED_TRACE("stopped after step " + std::to_string(stop_at));
    Catalogue catalogue;
    catalogue.make_arj("notes/kardata.arj", {{"1", kCrepes}, {"12", kMuesli}});
    const FileTree original = catalogue.catalogue_files();
    // The conversion is called directly in a child process because the step callback cannot be
    // handed to the real program. Each round starts from a fresh catalogue.
    const pid_t child = ::fork();
    if (child == 0) {
      // A status of 3 is neither success nor the 137 of a stop, so the parent's check fails
      // instead of taking a wrong folder for an interrupted run.
      if (::chdir(catalogue.folder().c_str()) != 0) std::_Exit(3);
      ::setenv("TMPDIR", (catalogue.io() / "tmp").c_str(), 1);
      std::ostringstream out, err;
      // _Exit ends the process without running destructors or flushing streams, so the temporary
      // folder, the locks and the half-done files are left as a kill leaves them.
      const int status = convert_from_dos(std::nullopt, out, err, [stop_at](int step) {
        if (step == stop_at) std::_Exit(137);
      });
      // Any failure is turned into 1, so an error of the conversion itself cannot be mistaken for
      // a stop at the chosen step.
      std::_Exit(status == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    finished = WEXITSTATUS(status) == 0;
    if (!finished) {
      ASSERT_EQ(WEXITSTATUS(status), 137);
      // The next run comes later, when the killed run's temporary folder
      // is no longer one that a run has only just made.
      for (const auto& left : fs::directory_iterator(catalogue.io() / "tmp")) {
        fs::last_write_time(left.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
      }
      ASSERT_EQ(catalogue.from_dos().exit_status, 0) << catalogue.err();
    } else {
      // The child did the whole conversion in this round, so a further run must find nothing left
      // to do.
      ASSERT_EQ(catalogue.from_dos().exit_status, 0) << catalogue.err();
      ASSERT_TRUE(holds(catalogue.out(), "Nothing to change")) << catalogue.out();
      break;
    }
    if (converted.empty()) converted = catalogue.catalogue_files();
    EXPECT_EQ(catalogue.catalogue_files(), converted);
    EXPECT_EQ(catalogue.members("notes/KARDATA.zip"), (Members{{"1", kCrepesUtf8}, {"12", kMuesliUtf8}}));
    EXPECT_FALSE(catalogue.temporary_folders_left());
    // The journal begins with from-dos-backup and is hidden by catalogue_files, so a leftover one
    // is looked for here among the bare names.
    for (const std::string& name : catalogue.names_here()) {
      EXPECT_FALSE(name.ends_with(".unfinished") || name.ends_with(".from-dos-new")) << name << " was left";
    }
    // The undo comes from the second run's report, yet it has to cover what the stopped run had
    // already changed: the result is compared with the folder before either of them.
    catalogue.undo();
    EXPECT_EQ(catalogue.catalogue_files(), original);
  }
}

TEST(FromDosArchives, ACatalogueUsingAnIndexKeepsItFromStarting) {
  if (!tools_installed({"zip", "unzip"})) GTEST_SKIP() << "zip and unzip must be installed";
  Catalogue catalogue;
  catalogue.make_zip("notes/KARDATA.ZIP", {{"1", kCrepes}, {"2", kPlain}});
  const std::set<std::string> names = catalogue.names_here();
  const FileTree before = catalogue.catalogue_files();
  // Has to be a named object: it lives to the end of the test, so the index stays in use during
  // the run and the checks after it. A temporary would be gone before the program started.
  LockingProcess holder(catalogue.path("notes/karvent.key").string());
  EXPECT_EQ(catalogue.from_dos().exit_status, 1);
  EXPECT_TRUE(holds(catalogue.err(), "notes/karvent.key is in use by another karvent")) << catalogue.err();
  EXPECT_TRUE(holds(catalogue.err(), "Nothing was changed.")) << catalogue.err();
  EXPECT_EQ(catalogue.catalogue_files(), before);
  EXPECT_EQ(catalogue.names_here(), names);
}

TEST(FromDosArchives, TwoRunsAtOnceConvertOnceAndEitherUndoRestoresAll) {
  if (!tools_installed({"zip", "unzip"})) GTEST_SKIP() << "zip and unzip must be installed";
  // Which run gets there first, and how far the other is by then, differs from round to round;
  // four fresh catalogues give several such meetings a chance.
  for (int round = 0; round < 4; ++round) {
    Catalogue catalogue;
    catalogue.make_zip("notes/KARDATA.ZIP", {{"1", kCrepes}, {"2", kMuesli}});
    const FileTree original = catalogue.catalogue_files();
    // Built by hand because from_dos writes to fixed output files, which two runs at once would
    // overwrite for each other.
    const std::string run = "cd " + shell_quoted(catalogue.folder().string()) +
                            " && env TMPDIR=" + shell_quoted((catalogue.io() / "tmp").string()) + " " +
                            shell_quoted(KARVENT_PATH) + " --from-dos";
    const fs::path a = catalogue.io() / "a";
    const fs::path b = catalogue.io() / "b";
    // The shell starts both in the background and waits for both, so nothing is still changing
    // when the checks begin. Their exit statuses are not looked at, since the run that comes
    // second may end differently.
    run_through_shell("(" + run + " > " + shell_quoted(a.string()) + " 2>&1 & " + run + " > " +
                      shell_quoted(b.string()) + " 2>&1 & wait)");
    // A second conversion would show here: 0x88 has become 0xc3 0xaa, and reading those as code
    // page 437 again would turn each into a character of its own.
    EXPECT_EQ(catalogue.members("notes/KARDATA.ZIP"), (Members{{"1", kCrepesUtf8}, {"2", kMuesliUtf8}}));
    const std::string outputs = unwrapped(read_file(a)) + unwrapped(read_file(b));
    // A second backup folder would mean that both runs had changed something, and then one undo
    // could no longer give back the original.
    EXPECT_FALSE(fs::exists(catalogue.path("from-dos-backup-2"))) << outputs;
    // Either run may be the one that prints the undo, so both outputs are searched as one text.
    // The 17 is the length of the label, as in undo().
    const std::size_t at = outputs.find("To undo it all:  ");
    ASSERT_NE(at, std::string::npos) << outputs;
    const std::string command = outputs.substr(at + 17, outputs.find('\n', at) - at - 17);
    ASSERT_EQ(run_through_shell("cd " + shell_quoted(catalogue.folder().string()) + " && " + command).exit_status, 0);
    EXPECT_EQ(catalogue.catalogue_files(), original) << outputs;
  }
}

// A file size limit stops the writing of the backup or of the new archive:
// nothing changes, no undo is offered, no temporary folder is left.
TEST(FromDosArchives, AFileSizeLimitStopsItWithAMessageAndNothingChanged) {
  if (!tools_installed({"zip", "unzip"})) GTEST_SKIP() << "zip and unzip must be installed";
  Catalogue catalogue;
  std::string big;
  // The text has to stay large once zipped, or the limit would never be met. Multiplying by 7919
  // and taking the remainder makes the numbers jump about: k = 12 gives 95028 and k = 13 gives
  // 2944. The byte at each line's end makes it a text that needs converting.
  for (int k = 0; big.size() < 200'000; ++k) big += "line " + std::to_string(k * 7919 % 100003) + " \x82\r\n";
  catalogue.make_zip("notes/KARDATA.ZIP", {{"1", big}, {"2", kCrepes}});
  const std::set<std::string> names = catalogue.names_here();
  const FileTree before = catalogue.catalogue_files();
  // The limit is set in the shell that becomes the program and is inherited by the zip and unzip
  // it starts, so it applies whichever of them writes the large file. The block size behind the 64
  // depends on the shell; the archive is far larger either way.
  EXPECT_EQ(catalogue.from_dos("ulimit -f 64 &&").exit_status, 1);
  EXPECT_TRUE(holds(catalogue.err(), "Nothing was changed.")) << catalogue.err();
  EXPECT_FALSE(holds(catalogue.err(), "undo")) << catalogue.err();
  EXPECT_EQ(catalogue.catalogue_files(), before);
  EXPECT_EQ(catalogue.names_here(), names);
  EXPECT_FALSE(catalogue.temporary_folders_left());
}

TEST(FromDosArchives, AKilledRunsTemporaryFolderIsRemovedByTheNext) {
  if (!tools_installed({"zip", "unzip"})) GTEST_SKIP() << "zip and unzip must be installed";
  Catalogue catalogue;
  const fs::path left = catalogue.io() / "tmp" / "karvent-from-dos-AbC123";
  fs::create_directories(left / "1" / "texts");
  write_file(left / ".lock", "");
  write_file(left / "1" / "texts" / "12", "a text");
  // The time is set after the files are written, because creating something in a folder renews
  // that folder's own time and would make it look fresh.
  fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::hours(1));
  // One a run has only just made is another's: its lock may not be taken yet.
  const fs::path fresh = catalogue.io() / "tmp" / "karvent-from-dos-XyZ789";
  // Differs from the folder above in age alone: its time is now, and its lock file is there but
  // held by no one. It has to survive the run.
  fs::create_directories(fresh);
  write_file(fresh / ".lock", "");
  // Folders of others that only look alike: never its own.
  const std::vector<fs::path> others = {catalogue.io() / "tmp" / "karvent-from-dos-bench-Qw12Er",
                                        catalogue.io() / "tmp" / "karvent-from-dos-Mine42"};
  for (const fs::path& other : others) {
    fs::create_directories(other);
    write_file(other / "kept", "a file of someone else's");
    fs::last_write_time(other, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  ASSERT_EQ(catalogue.from_dos().exit_status, 0) << catalogue.err();
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(fresh));
  for (const fs::path& other : others) EXPECT_TRUE(fs::exists(other / "kept")) << other;
}

// Lines of the configuration that DOS habits break.
TEST(FromDosArchives, AnEndOfFileByteEndingALineIsDroppedAndNamed) {
  if (!tools_installed({"zip", "unzip"})) GTEST_SKIP() << "zip and unzip must be installed";
  Catalogue catalogue;
  write_file(catalogue.path("karvent.cfg"),
             "EDIT\r\nLIST\r\nPKUNZIP -o\r\nPKZIP -u\r\n\r\n\r\nC:\\KARVENT\\NOTES\\\r\nC:\\KARVENT\\\r\n\r\n\r\n\x1a");
  ASSERT_EQ(catalogue.from_dos().exit_status, 0) << catalogue.err();
  EXPECT_EQ(read_file(catalogue.path("karvent.cfg")), kLinuxConfig);
  EXPECT_TRUE(holds(catalogue.out(), "karvent.cfg line 11:  the DOS end-of-file byte (Ctrl+Z) at its end dropped"))
      << catalogue.out();
}

TEST(FromDosArchives, ALinkedConfigurationIsConvertedAtItsTargetAndStaysALink) {
  if (!tools_installed({"zip", "unzip"})) GTEST_SKIP() << "zip and unzip must be installed";
  Catalogue catalogue;
  fs::rename(catalogue.path("karvent.cfg"), catalogue.path("notes/real.cfg"));
  // The link's target is relative and is resolved from the folder that holds the link, so it leads
  // to notes/real.cfg.
  fs::create_symlink("notes/real.cfg", catalogue.path("karvent.cfg"));
  ASSERT_EQ(catalogue.from_dos().exit_status, 0) << catalogue.err();
  // Putting a new file in place under the name karvent.cfg would replace the link and leave the
  // real file unconverted; this and the next check rule that out.
  EXPECT_TRUE(fs::is_symlink(catalogue.path("karvent.cfg")));
  EXPECT_EQ(read_file(catalogue.path("notes/real.cfg")), kLinuxConfig);
  // The same holds on the way back: the undo has to restore the bytes of the target and keep the
  // link, not put a plain file where the link was.
  catalogue.undo();
  EXPECT_TRUE(fs::is_symlink(catalogue.path("karvent.cfg")));
  EXPECT_EQ(read_file(catalogue.path("notes/real.cfg")), kDosConfig);
}

// Its lines would change with the texts: converting the texts alone would
// leave a catalogue that reads neither.
TEST(FromDosArchives, AReadOnlyConfigurationRefusesTheRunBeforeAnythingChanges) {
  if (!tools_installed({"zip", "unzip"})) GTEST_SKIP() << "zip and unzip must be installed";
  Catalogue catalogue;
  catalogue.make_zip("notes/KARDATA.ZIP", {{"1", kCrepes}});
  // Root may write to a file of this mode all the same, so where the test runs as root the refusal
  // has to rest on the mode and not on a failed write.
  fs::permissions(catalogue.path("karvent.cfg"), fs::perms::owner_read | fs::perms::group_read);
  const std::set<std::string> names = catalogue.names_here();
  const FileTree before = catalogue.catalogue_files();
  EXPECT_EQ(catalogue.from_dos().exit_status, 1);
  EXPECT_TRUE(holds(catalogue.err(), "karvent.cfg is read-only, and its lines are to change with the texts."))
      << catalogue.err();
  EXPECT_TRUE(holds(catalogue.err(), "chmod u+w karvent.cfg")) << catalogue.err();
  EXPECT_TRUE(holds(catalogue.err(), "Nothing was changed.")) << catalogue.err();
  EXPECT_EQ(catalogue.catalogue_files(), before);
  EXPECT_EQ(catalogue.names_here(), names);
}

TEST(FromDosArchives, EveryLineOfTheReportFitsEightyColumns) {
  if (!tools_installed({"zip", "unzip"})) GTEST_SKIP() << "zip and unzip must be installed";
  Catalogue catalogue;
  // The path is 66 characters long. With /KARDATA.ZIP after it that makes 78, so a line that names
  // the archive has almost no room left for words and has to be folded.
  const std::string deep = "a-folder-with-a-name-long-enough/and-another-below-it-long-as-well";
  fs::create_directories(catalogue.path(deep));
  write_file(catalogue.path("karvent.cfg"),
             "EDIT\r\nLIST\r\nPKUNZIP -o\r\nPKZIP -u\r\n\r\n\r\nC:\\KARVENT\\A-FOLDER-WITH-A-NAME-LONG-ENOUGH\\"
             "AND-ANOTHER-BELOW-IT-LONG-AS-WELL\\\r\nC:\\KARVENT\\\r\nA:\\\r\n\r\n\r\n");
  write_file(catalogue.path(deep + "/karvent.key"), index_with_active(1));
  catalogue.make_zip(deep + "/KARDATA.ZIP", {{"1", kCrepes}, {"9", "\x01\x00"s}});
  // The status does not matter here: the width rule holds for whatever the run reports, warnings
  // included.
  catalogue.from_dos();
  // Read from raw_out, since out() joins the folded lines and would make them longer than they
  // were printed.
  std::istringstream lines(catalogue.raw_out());
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    std::size_t columns = 0;
    // Counts the bytes that begin a character. Those of the form 10xxxxxx continue one in UTF-8
    // and take no column: for 0xc3 0xaa the first counts and the second does not.
    for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    EXPECT_LE(columns, 80u) << line;
  }
  // Without this an empty report would pass, as the loop would have checked no line.
  EXPECT_GT(count, 8) << catalogue.raw_out();
}

// ---- Members known by their place in the archive.

// What Python's zipfile reads of an archive: each member's name and bytes
// (hex), one a line, in the archive's order.
std::string zip_listing(const Catalogue& catalogue, const std::string& archive) {
  // Unlike Catalogue::members this keeps the order and names held twice, and it takes a name as it
  // is and not as a pattern. An encrypted member is listed with no bytes. If Python cannot read
  // the archive the result is empty and the comparison fails.
  const fs::path script = catalogue.io() / "list.py";
  write_file(script, kListZip);
  run_through_shell("python3 " + shell_quoted(script.string()) + " " + shell_quoted(catalogue.path(archive).string()) +
                    " > " + shell_quoted((catalogue.io() / "listing").string()));
  return read_file(catalogue.io() / "listing");
}

std::string hex(const std::string& bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    out += "0123456789abcdef"[c >> 4];
    out += "0123456789abcdef"[c & 15];
  }
  return out;
}

// A hostile archive: an impostor of 13, a name held twice, a folder of
// its own, a name that would hide the cursor; 13 and 5 are the texts.
const std::vector<DosMemberToWrite> kHostileMembers = {
    {"13", "real \x82\r\n"}, {"../13", "impostor \x82\r\n"}, {"11", "first \x82\r\n"}, {"11", "second \x82\r\n"},
    {"old/8", "eight\r\n"},  {"\x1b[?25l", "hidden\r\n"},    {"5", "plain\r\n"}};

// One archive, given as finished bytes, and the tool that is to read it. The same members come in
// several formats, so a single expectation serves them all.
struct ByPlaceCase {
  std::string name;
  std::string archive;  // in notes/
  std::string bytes;
  std::vector<std::string> tools;  // the PATH holds these, zip and unzip
  std::string format;
};

void PrintTo(const ByPlaceCase& c, std::ostream* out) { *out << c.name; }

class MembersByPlace : public testing::TestWithParam<ByPlaceCase> {};

TEST_P(MembersByPlace, EachMemberIsTakenByItsPlaceAndOnlyTheTextsAreConverted) {
  std::vector<std::string> tools = GetParam().tools;
  // Added at the end so that front() remains the extractor, which the skip message names.
  tools.insert(tools.end(), {"zip", "unzip"});
  if (!tools_installed(tools) || !tool_installed("python3")) GTEST_SKIP() << "needs " << tools.front() << ", python3";
  Catalogue catalogue;
  write_file(catalogue.path("notes/" + GetParam().archive), GetParam().bytes);
  ASSERT_EQ(catalogue.from_dos("", catalogue.path_with_only(tools)).exit_status, 0) << catalogue.err();

  std::string expected;
  // Walks the members in the order they were written and expects the same order in the new
  // archive, where the zip rewritten in place may move members. Only 13 changes its bytes: 5 is a
  // text too, but plain ASCII. The impostor ../13 must keep its own bytes, which shows that it was
  // not mixed up with 13.
  for (const DosMemberToWrite& member : kHostileMembers) {
    const bool text = member.name == "13";
    expected += member.name + " " + hex(text ? "real \xc3\xa9\r\n" : member.bytes) + "\n";
  }
  EXPECT_EQ(zip_listing(catalogue, "notes/KARDATA.zip"), expected);
  EXPECT_EQ(catalogue.member_time("notes/KARDATA.zip", "13"), kDosTimeListed);

  const std::string out = catalogue.out();
  const std::string archive = "notes/" + GetParam().archive;
  // Of the seven members 13 and 5 are texts, one converted and one already right. The other five
  // stay, and the two named 11 share a line. The name with the escape character is shown spelled
  // out as \x1b.
  for (const std::string& line : std::vector<std::string>{
           archive + ": an " + GetParam().format + " archive of 7 members, made into the zip archive",
           archive + ": 1 of 2 texts made UTF-8 from code page 437; 1 was already.\n",
           archive + ": 5 of 7 members left as they are:\n",
           "  left alone: ../13 (not named by an entry number)\n",
           "  left alone: 11 (its name is held 2 times)\n",
           "  left alone: old/8 (not named by an entry number)\n",
           "  left alone: \\x1b[?25l (not named by an entry number)\n",
       }) {
    EXPECT_TRUE(holds(out, line)) << "missing: " << line << "\nin:\n" << out;
  }
  EXPECT_EQ(catalogue.raw_out().find('\x1b'), std::string::npos) << "a control character reached the terminal";
  EXPECT_FALSE(catalogue.temporary_folders_left());
}

// The three LHA header levels are read by lha, and one of them again by 7zz; ARJ is likewise read
// by both its own tool and 7zz. What differs from case to case is where a header keeps a member's
// name and how the tool is told which one to take.
INSTANTIATE_TEST_SUITE_P(
    Formats, MembersByPlace,
    testing::Values(ByPlaceCase{"LhaLevel0", "KARDATA.LZH", lha_archive(kHostileMembers, 0), {"lha"}, "LHA"},
                    ByPlaceCase{"LhaLevel1", "KARDATA.LZH", lha_archive(kHostileMembers, 1), {"lha"}, "LHA"},
                    ByPlaceCase{"LhaLevel2", "KARDATA.LZH", lha_archive(kHostileMembers, 2), {"lha"}, "LHA"},
                    ByPlaceCase{"LhaBy7zz", "KARDATA.LZH", lha_archive(kHostileMembers, 1), {"7zz"}, "LHA"},
                    ByPlaceCase{"Arc", "KARDATA.ARC", arc_archive(kHostileMembers), {"nomarch"}, "ARC"},
                    ByPlaceCase{"Arj", "KARDATA.ARJ", arj_archive(kHostileMembers), {"arj"}, "ARJ"},
                    ByPlaceCase{"ArjBy7zz", "KARDATA.ARJ", arj_archive(kHostileMembers), {"7zz"}, "ARJ"}),
    [](const testing::TestParamInfo<ByPlaceCase>& info) { return info.param.name; });

// ---- One pair of lines 3 and 4 serves every archive.

struct MustStayCase {
  // `why` is the reason the report has to give for the archive that `make` puts into notes/. The
  // LHA archive in the folder itself is the same for each case.
  std::string name;
  void (*make)(const Catalogue&);  // notes/ gets an archive that must stay
  std::string why;
};

void PrintTo(const MustStayCase& c, std::ostream* out) { *out << c.name; }

class OneArchiveMustStay : public testing::TestWithParam<MustStayCase> {};

// The LHA archive of the folder itself could become zip, but then lines 3
// and 4 would serve one kind of archive and not the other.
TEST_P(OneArchiveMustStay, EveryArchiveKeepsItsFormatAndLinesThreeAndFourStay) {
  if (!tools_installed({"zip", "unzip", "lha"})) GTEST_SKIP() << "zip, unzip and lha must be installed";
  Catalogue catalogue;
  // The zip archive every Catalogue starts with goes first, or it and the LHA archive would be two
  // archives named KARDATA in one folder, a different reason to stop.
  fs::remove(catalogue.path("kardata.zip"));
  write_file(catalogue.path("kardata.lzh"), lha_archive({{"1", kCrepes}}));
  GetParam().make(catalogue);
  FileTree archives_before = catalogue.catalogue_files();
  std::erase_if(archives_before, [](const auto& file) { return file.first.find("ardata") == std::string::npos; });

  EXPECT_EQ(catalogue.from_dos().exit_status, 1);
  FileTree archives_after = catalogue.catalogue_files();
  std::erase_if(archives_after, [](const auto& file) { return file.first.find("ardata") == std::string::npos; });
  EXPECT_EQ(archives_after, archives_before);
  EXPECT_EQ(read_file(catalogue.path("karvent.cfg")),
            "eval \"${VISUAL:-${EDITOR:-$(command -v editor||echo vi)}}\"\r\neval \"${PAGER:-$(command -v "
            "pager||echo less)}\"\r\nPKUNZIP -o\r\nPKZIP -u\r\n\r\n\r\nnotes/\r\n\r\n\r\n\r\n\r\n");
  const std::string out = catalogue.out();
  EXPECT_TRUE(holds(out, "karvent.cfg lines 3 and 4 are left as they were, and every archive keeps its format")) << out;
  EXPECT_TRUE(holds(out, GetParam().why)) << out;
  EXPECT_TRUE(holds(out, "  kardata.lzh stays an LHA archive.\n")) << out;

  // Run again, it says the same, and not that there is nothing to change.
  EXPECT_EQ(catalogue.from_dos().exit_status, 1);
  EXPECT_TRUE(holds(catalogue.out(), GetParam().why)) << catalogue.out();
  EXPECT_TRUE(holds(catalogue.out(), "Nothing was changed: what is named above is still to be put right."))
      << catalogue.out();
  EXPECT_FALSE(holds(catalogue.out(), "Nothing to change")) << catalogue.out();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneArchiveMustStay,
    testing::Values(MustStayCase{"OneVolumeOfSeveral",
                                 [](const Catalogue& c) {
                                   write_file(c.path("notes/KARDATA.ARJ"), arj_archive({{"1", kMuesli}}, 0x04));
                                 },
                                 "notes/KARDATA.ARJ is an ARJ archive, and it is one volume of several"},
                    MustStayCase{"PasswordProtected",
                                 [](const Catalogue& c) {
                                   write_file(c.path("notes/KARDATA.ARJ"), arj_archive({{"1", kMuesli}}, 0, 0x01));
                                 },
                                 "notes/KARDATA.ARJ is an ARJ archive, and it is password-protected"},
                    MustStayCase{"ABackupBeside",
                                 [](const Catalogue& c) {
                                   // Both files are whole ARJ archives, and the second counts as
                                   // one despite its ending .BAK. With two candidates the run does
                                   // not choose between them.
                                   write_file(c.path("notes/KARDATA.ARJ"), arj_archive({{"1", kMuesli}}));
                                   write_file(c.path("notes/KARDATA.BAK"), arj_archive({{"1", kPlain}}));
                                 },
                                 "notes/ holds 2 archives named KARDATA"}),
    [](const testing::TestParamInfo<MustStayCase>& info) { return info.param.name; });

// Lines that name an archiver installed here read no zip archive: once
// every archive is zip, they become the lines for zip and unzip too.
TEST(FromDosArchives, LinesThreeAndFourFollowTheArchivesEvenWhereTheyNameAnInstalledArchiver) {
  if (!tools_installed({"zip", "unzip", "arj"})) GTEST_SKIP() << "zip, unzip and arj must be installed";
  Catalogue catalogue;
  // arj is installed, so these two lines would work as they stand. They still have to change,
  // because the archive they serve becomes a zip archive that arj cannot read.
  write_file(catalogue.path("karvent.cfg"),
             "EDIT\r\nLIST\r\narj e -y\r\narj u\r\n\r\n\r\nC:\\KARVENT\\NOTES\\\r\nC:\\KARVENT\\\r\n\r\n\r\n\r\n");
  write_file(catalogue.path("notes/KARDATA.ARJ"), arj_archive({{"1", kCrepes}}));
  ASSERT_EQ(catalogue.from_dos().exit_status, 0) << catalogue.err();
  EXPECT_EQ(read_file(catalogue.path("karvent.cfg")), kLinuxConfig);
  for (const std::string line :
       {"karvent.cfg line 3:  arj e -y  ->  unzip -o -qq\n", "karvent.cfg line 4:  arj u  ->  zip -q\n",
        "notes/KARDATA.ARJ: an ARJ archive of 1 member, made into",
        "notes/KARDATA.ARJ: 1 of 1 text made UTF-8 from code page 437.\n"}) {
    EXPECT_TRUE(holds(catalogue.out(), line)) << "missing: " << line << "\nin:\n" << catalogue.out();
  }
}

// ---- A damaged archive is named as such, and nothing changes.

struct DamagedCase {
  // `why` continues the sentence after "is damaged: ". `tool` has to be installed so that the run
  // gets as far as the damage and does not stop at a missing archiver.
  std::string name;
  std::string archive;  // in notes/
  std::string bytes;
  std::string tool;
  std::string why;
};

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class DamagedArchive : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedArchive, IsNamedAsDamagedAndNothingChanges) {
  if (!tools_installed({"zip", "unzip", GetParam().tool})) GTEST_SKIP() << "needs " << GetParam().tool;
  Catalogue catalogue;
  write_file(catalogue.path("notes/" + GetParam().archive), GetParam().bytes);
  const std::set<std::string> names = catalogue.names_here();
  const FileTree before = catalogue.catalogue_files();
  // An archive of unknown format leaves the rest of the work to go ahead; a damaged one stops the
  // run before anything is written, so no backup folder and no changed configuration may be found.
  EXPECT_EQ(catalogue.from_dos().exit_status, 1);
  EXPECT_TRUE(holds(catalogue.err(), "notes/" + GetParam().archive + " is damaged: " + GetParam().why))
      << catalogue.err();
  EXPECT_TRUE(holds(catalogue.err(), "Nothing was changed.")) << catalogue.err();
  EXPECT_EQ(catalogue.catalogue_files(), before);
  EXPECT_EQ(catalogue.names_here(), names);
  EXPECT_FALSE(catalogue.temporary_folders_left());
}

// Flips one bit in the first byte of the first place where the marker occurs, so the length stays
// and just the content differs: '1', 0x31, becomes 0x11 and 'l' becomes 'L'. The marker must occur
// in the bytes, as the result of the search is used as an index unchecked.
std::string with_byte_changed(std::string bytes, const std::string& marker) {
  bytes[bytes.find(marker)] ^= 0x20;
  return bytes;
}

// The first three cases break what the program reads for itself, the headers. In the last the
// headers are whole and the text is not, so the damage comes to light when lha takes the member
// out.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedArchive,
    testing::Values(DamagedCase{"LhaCutShort", "KARDATA.LZH", lha_archive({{"1", kCrepes}}).substr(0, 30), "lha",
                                "it cannot be read as an LHA archive: it ends too early"},
                    DamagedCase{"ArcCutShort", "KARDATA.ARC", arc_archive({{"1", kCrepes}}).substr(0, 20), "nomarch",
                                "it cannot be read as an ARC archive: it ends too early"},
                    DamagedCase{"ArjHeaderChanged", "KARDATA.ARJ",
                                with_byte_changed(arj_archive({{"12", kCrepes}}), "12"), "arj",
                                "it cannot be read as an ARJ archive: a header fails its check"},
                    DamagedCase{"LhaTextChanged", "KARDATA.LZH",
                                with_byte_changed(lha_archive({{"1", kCrepes}}), "la cr"), "lha",
                                "lha could not take member 1 out of notes/KARDATA.LZH"}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

// ---- A journal that cannot be read stops the run, and names the way back.

struct JournalCase {
  // `make` puts something unreadable at the path where the journal belongs, and `why` is the
  // reason the message must end with.
  std::string name;
  void (*make)(const fs::path& journal);
  std::string why;
};

void PrintTo(const JournalCase& c, std::ostream* out) { *out << c.name; }

class UnreadableJournal : public testing::TestWithParam<JournalCase> {};

TEST_P(UnreadableJournal, IsNamedWithItsBackupAndTheUndoAndNothingChanges) {
  if (!tools_installed({"zip", "unzip"})) GTEST_SKIP() << "zip and unzip must be installed";
  Catalogue catalogue;
  // What a run killed half-way through converting notes/kardata.arj left.
  write_file(catalogue.path("notes/KARDATA.zip"), "the new archive");
  fs::create_directories(catalogue.path("from-dos-backup/notes"));
  write_file(catalogue.path("from-dos-backup/notes/kardata.arj"), arj_archive({{"1", kCrepes}}));
  GetParam().make(catalogue.path("from-dos-backup.unfinished"));
  // Compares the whole folder, backup and journal included, because here they are the way back and
  // must stay untouched as well.
  const FileTree before = files_under(catalogue.folder());

  EXPECT_EQ(catalogue.from_dos().exit_status, 1);
  const std::string err = catalogue.err();
  // The advice has two commands because the copy alone is not enough: KARDATA.zip is new and has
  // no counterpart in the backup, so it would remain beside the restored kardata.arj.
  for (const std::string& line : std::vector<std::string>{
           "from-dos-backup.unfinished, the journal of an earlier karvent --from-dos that stopped half-way, cannot be "
           "read: " +
               GetParam().why,
           "The files it changed are kept, as they were, in from-dos-backup/.", "  rm -f -- notes/KARDATA.zip\n",
           "  cp -a from-dos-backup/. .\n"}) {
    EXPECT_TRUE(holds(err, line)) << "missing: " << line << "\nin:\n" << err;
  }
  EXPECT_FALSE(holds(catalogue.out() + err, "Nothing to change")) << err;
  EXPECT_EQ(files_under(catalogue.folder()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableJournal,
    testing::Values(JournalCase{"NotAFile", [](const fs::path& journal) { fs::create_directories(journal); },
                                "Is a directory."},
                    JournalCase{"NotAJournal", [](const fs::path& journal) { write_file(journal, "scribbled over\n"); },
                                "it is not the journal that karvent --from-dos writes."}),
    [](const testing::TestParamInfo<JournalCase>& info) { return info.param.name; });

// ---- On a terminal, and on the disk, one text at a time.

TEST(FromDosArchives, ItsProgressOnATerminalIsErasedOnceDone) {
  if (!tools_installed({"zip", "unzip"})) GTEST_SKIP() << "zip and unzip must be installed";
  Catalogue catalogue;
  catalogue.make_zip("notes/KARDATA.ZIP", {{"1", kCrepes}, {"2", kMuesli}});
  // Opened before the fork so that the child inherits the terminal end and this process can read
  // what was shown.
  PseudoTerminal terminal;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(catalogue.folder().c_str()) != 0 || ::dup2(terminal.terminal, STDOUT_FILENO) < 0) std::_Exit(3);
    ::setenv("TMPDIR", (catalogue.io() / "tmp").c_str(), 1);
    std::ostringstream err;
    // Writes to std::cout and not to a string stream, so that the output goes through standard
    // output, which is now the terminal.
    const int status = convert_from_dos(std::nullopt, std::cout, err);
    // _Exit does not flush streams, so without this the last of the output could be lost.
    std::cout.flush();
    std::_Exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string shown = terminal.drain();
  // The sequence goes back to the start of the line and erases it. It stands before each progress
  // text and again after the last, so nothing of the progress is left when the report goes on; the
  // next check sees the report's first words follow the erasing directly.
  EXPECT_TRUE(holds(shown, "\r\x1b[Knotes/KARDATA.ZIP: text 2 of 2\r\x1b[K")) << shown;
  EXPECT_TRUE(holds(shown, "\r\x1b[Kkardata.zip: text 1 of 1\r\x1b[KThe files it changes")) << shown;
}

// The texts are taken out one by one and written into the new archive
// beside the old one: the temporary folder never holds more than one.
TEST(FromDosArchives, ItsTemporaryFolderHoldsNoMoreThanOneMemberAtATime) {
  if (!tools_installed({"zip", "unzip", "arj"})) GTEST_SKIP() << "zip, unzip and arj must be installed";
  Catalogue catalogue;
  constexpr std::size_t kSize = 1 << 20;
  std::vector<DosMemberToWrite> members;
  // Four members of 1 MiB each. The limit checked below is 2 MiB and 4096 bytes, while all four
  // taken out together would need 4 MiB, so a run that unpacked the whole archive first would
  // exceed it.
  for (const std::string name : {"1", "2", "3", "4"}) members.push_back({name, std::string(kSize, '\x82')});
  write_file(catalogue.path("notes/KARDATA.ARJ"), arj_archive(members));

  // Starts watching before the run and is stopped straight after it, ahead of the checks, so the
  // peak belongs to the conversion alone.
  PeakSpace watched(catalogue.io() / "tmp");
  const ProcessEnd end = catalogue.from_dos();
  const std::uintmax_t most = watched.stop();
  ASSERT_EQ(end.exit_status, 0) << catalogue.err();
  // One member as stored and as taken out.
  EXPECT_LE(most, 2 * kSize + 4096);
  // Shows that the low peak was not reached by leaving members out.
  EXPECT_EQ(catalogue.members("notes/KARDATA.zip").size(), 4u);
}

}  // namespace
}  // namespace karvent
