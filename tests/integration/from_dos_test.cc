// SPDX-License-Identifier: MIT
// karvent --from-dos on a catalogue as it comes off a FAT disk: names in
// lower case, a configuration naming DOS tools and C:\ paths, an index and
// texts in code page 437 with CR LF. The real programs, zip and unzip run
// on it, before the conversion, after it and after a second one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/real_catalogue.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Members = std::map<std::string, std::string>;
using Names = std::set<std::string>;

// The texts as DOS wrote them, and as UTF-8.
const std::string kCrepes = "Cr\x88pes \x85 la cr\x8ame\r\n\t250 g farine, 2 \x9c\r\n\x1a";
// Byte \x88 becomes \xc3\xaa, \x85 becomes \xc3\xa0, \x8a becomes \xc3\xa8 and \x9c becomes
// \xc2\xa3. The tab, the CR LF pairs and the closing \x1a must come through as they were.
const std::string kCrepesUtf8 = "Cr\xc3\xaapes \xc3\xa0 la cr\xc3\xa8me\r\n\t250 g farine, 2 \xc2\xa3\r\n\x1a";
const std::string kMuesli = "M\x81sli\r\n";
const std::string kMuesliUtf8 = "M\xc3\xbcsli\r\n";
// ASCII bytes mean the same in both encodings, so this text has one form only and is counted among
// those that "were already" UTF-8.
const std::string kPlain = "plain ASCII\r\n";
const std::string kAlreadyUtf8 = "d\xc3\xa9j\xc3\xa0 UTF-8\r\n";
// The literal is split before the e because e is a hex digit: written in one piece, \x82e would be
// read as a single escape.
const std::string kBrulee =
    "Cr\x8ame br\x96l\x82"
    "e\r\n";
const std::string kBruleeUtf8 =
    "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
    "e\r\n";

const std::string kDosConfig =
    "EDIT\r\nLIST\r\nPKUNZIP -o\r\nPKZIP -u\r\nline five is kept\r\n\r\n"
    "C:\\KARVENT\\NOTES\\\r\nC:\\KARVENT\\\r\nC:\\KARVENT\\RECIPES\\\r\n\r\n\r\n"
    "written by the DOS set-up\r\n\x1a";
const std::string kLinuxConfig =
    "eval \"${VISUAL:-${EDITOR:-$(command -v editor||echo vi)}}\"\r\n"
    "eval \"${PAGER:-$(command -v pager||echo less)}\"\r\nunzip -o -qq\r\nzip -q\r\nline five is kept\r\n\r\n"
    "notes/\r\n\r\nRecipes/\r\n\r\n\r\n"
    "written by the DOS set-up\r\n\x1a";

// An index of 999 records whose first ones are `active`, in code page 437.
std::string index_of(const std::vector<std::string>& active) {
  // The active records come first, so the position in the list is the entry's number: with four
  // descriptions, entries 1 to 4 are active and 5 to 999 are filled up as not used.
  std::string bytes;
  for (const std::string& description : active) bytes += index_record('Y', description);
  for (int n = static_cast<int>(active.size()) + 1; n <= 999; ++n) {
    bytes += index_record('N', std::string(kNotUsedDescription));
  }
  return bytes;
}

// Far enough in the past that a member stamped afresh by the conversion could not pass for an
// untouched one, yet after 1980, where the dates of a zip archive begin.
fs::file_time_type a_dos_time() { return fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 25); }

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each newline with its four blanks shrinks to one blank, and the search starts over until none is
// left. A line indented by only two blanks is not joined, so expectations may still contain "\n
// ".
std::string unwrapped(std::string text) {
  for (std::size_t at; (at = text.find("\n    ")) != std::string::npos;) text.replace(at, 5, " ");
  return text;
}

// A folder of the given name, copied from DOS, in a directory of its own;
// what the test keeps for itself lies beside the folder, not in it.
class DosFolder {
 public:
  // The two scripts stand in for the user's programs. The viewer appends what it is shown to one
  // file, so that several views in a run can be compared in order; the editor adds one line to the
  // text, which marks it as edited.
  explicit DosFolder(const std::string& name = "karvent") : folder_(root_.path() / name), io_(root_.path() / "io") {
    fs::create_directories(folder_);
    fs::create_directories(io_);
    write_file(io_ / "viewer", "#!/bin/sh\ncat \"$1\" >> " + shell_quoted((io_ / "viewed").string()) + "\n");
    write_file(io_ / "editor", "#!/bin/sh\nprintf 'edited\\r\\n' >> \"$1\"\n");
    fs::permissions(io_ / "viewer", fs::perms::owner_all);
    fs::permissions(io_ / "editor", fs::perms::owner_all);
  }

  fs::path path(const std::string& relative) const { return folder_ / relative; }
  const fs::path& folder() const { return folder_; }

  // The catalogue as DOS left it: data directory 1 is notes\ with its
  // archive in capitals, 2 the directory itself with its archive in lower
  // case, 3 an unused Recipes\.
  void fill_as_dos_left_it() const {
    // Both indexes are in code page 437. The texts are mixed on purpose: 1 and 2 of notes need
    // converting, 3 is ASCII, and 4 is UTF-8 already and would be garbled by a second conversion.
    write_file(path("karvent.cfg"), kDosConfig);
    fs::create_directories(path("notes"));
    fs::create_directories(path("Recipes"));
    write_file(path("notes/karvent.key"), index_of({"Cr\x88pes \x85 la cr\x8ame", "M\x81sli", "Plain", "D\x82j\x85"}));
    write_file(path("notes/kill.fil"), "...\r\n");
    make_archive("notes/KARDATA.ZIP", {{"1", kCrepes}, {"2", kMuesli}, {"3", kPlain}, {"4", kAlreadyUtf8}});
    write_file(path("karvent.key"), index_of({"Cr\x8ame br\x96l\x82"
                                              "e"}));
    write_file(path("kill.fil"), "...\r\n");
    make_archive("kardata.zip", {{"1", kBrulee}});
  }

  // Made by the real zip from files dated as DOS would have dated them.
  void make_archive(const std::string& archive, const Members& members) const {
    // The scratch directory is emptied first, so that a file left from an earlier archive cannot
    // stand where this one needs a directory.
    const fs::path scratch = io_ / "scratch";
    fs::remove_all(scratch);
    std::string names;
    for (const auto& [name, bytes] : members) {
      // A name may hold a directory, as old/8 does, which must exist before the file is written.
      fs::create_directories((scratch / name).parent_path());
      write_file(scratch / name, bytes);
      // The time is set after the write, since writing would set it to now.
      fs::last_write_time(scratch / name, a_dos_time());
      names += " " + shell_quoted(name);
    }
    // zip runs inside the scratch directory so that members are stored under their bare names. On
    // an archive that exists it replaces members of the same name and adds the others; it does not
    // start afresh. ASSERT_EQ needs a function returning void, and a failure leaves this method
    // only, not its caller.
    ASSERT_EQ(run_through_shell("cd " + shell_quoted(scratch.string()) + " && zip -q " +
                                shell_quoted(path(archive).string()) + names)
                  .exit_status,
              0);
  }

  // The exit status is not looked at: the redirection empties the file before unzip starts, so a
  // member that is not there reads as an empty string.
  std::string member(const std::string& archive, const std::string& name) const {
    run_through_shell("unzip -p " + shell_quoted(path(archive).string()) + " " + shell_quoted(name) + " > " +
                      shell_quoted((io_ / "member").string()) + " 2>/dev/null");
    return read_file(io_ / "member");
  }
  // The map sorts by name and so loses the archive's order; a test that cares about order compares
  // member_names instead.
  Members members(const std::string& archive) const {
    Members found;
    for (const std::string& name : member_names(archive)) found[name] = member(archive, name);
    return found;
  }
  // In the archive's own order.
  std::vector<std::string> member_names(const std::string& archive) const {
    run_through_shell("unzip -Z1 " + shell_quoted(path(archive).string()) + " > " +
                      shell_quoted((io_ / "names").string()) + " 2>/dev/null");
    std::vector<std::string> names;
    const std::string listing = read_file(io_ / "names");
    // Takes the text before each newline: "1\n2\n" gives "1" and then "2". An empty listing gives
    // no names.
    for (std::size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
      names.push_back(listing.substr(start, end - start));
    }
    return names;
  }
  // The modification time of a member as unzip lists it: yyyymmdd.hhmmss.
  std::string member_time(const std::string& archive, const std::string& name) const {
    // The time zone is fixed so that the listing does not depend on the machine's own.
    run_through_shell("TZ=UTC unzip -Z -T " + shell_quoted(path(archive).string()) + " " + shell_quoted(name) + " > " +
                      shell_quoted((io_ / "time").string()) + " 2>/dev/null");
    const std::string listing = read_file(io_ / "time");
    const std::size_t end = listing.find(" " + name + "\n");
    // The time is the 15 characters before the name, 8 for the date, a dot and 6 for the clock.
    // Where it cannot be found the whole listing is given back, so that a failing test shows what
    // unzip printed.
    return end == std::string::npos || end < 15 ? listing : listing.substr(end - 15, 15);
  }
  // Looks at one directory without going down into it. Lock files are passed over, as they are no
  // part of what the tests compare; is_lock_file gets the path relative to the folder.
  Names names_in(const std::string& dir) const {
    Names names;
    for (const auto& item : fs::directory_iterator(path(dir))) {
      if (!is_lock_file(item.path().lexically_relative(path("")))) names.insert(item.path().filename().string());
    }
    return names;
  }

  // Both strings go into the shell command unquoted, so the caller does the quoting. Tests use
  // this to pass a DOS path with and without single quotes. The environment is a list of
  // NAME=value words for env, and reaches the program without changing how the shell finds env.
  ProcessEnd from_dos(const std::string& arguments = "", const std::string& environment = "") const {
    return run("env -u COMSPEC " + environment + " " + shell_quoted(KARVENT_PATH) + " --from-dos " + arguments, {});
  }
  // The catalogue on a UTF-8 terminal, with the test's own editor and viewer.
  ProcessEnd catalogue(const std::vector<std::string>& replies) const {
    return run("env -u COMSPEC -u VISUAL LC_ALL=C.UTF-8 EDITOR=" + shell_quoted((io_ / "editor").string()) +
                   " PAGER=" + shell_quoted((io_ / "viewer").string()) + " " + shell_quoted(KARVENT_PATH),
               replies);
  }
  // What it printed, each line that was too long for 80 columns joined
  // again (a line goes on on the next, indented by four blanks).
  std::string out() const { return unwrapped(raw_out()); }
  std::string err() const { return unwrapped(raw_err()); }
  // from_dos and catalogue write to the same two files and each run empties them first, so these
  // speak of the latest run only. Read them before starting the next.
  std::string raw_out() const { return read_file(io_ / "out"); }
  std::string raw_err() const { return read_file(io_ / "err"); }
  // Unlike the output this grows over all runs of a folder, since the viewer appends.
  std::string viewed() const { return read_file(io_ / "viewed"); }

  // Maps each file's name within the folder to its bytes, so comparing two of these finds files
  // added, removed or changed.
  FileTree files() const { return files_under(folder_); }

 private:
  // The replies become standard input, one to a line; with none, the program meets the end of
  // input at its first read. It runs with the folder as working directory, which is how it knows
  // which catalogue is meant.
  ProcessEnd run(const std::string& command, const std::vector<std::string>& replies) const {
    std::string script;
    for (const std::string& reply : replies) script += reply + "\n";
    write_file(io_ / "replies", script);
    return run_through_shell("cd " + shell_quoted(folder_.string()) + " && exec " + command + " < " +
                             shell_quoted((io_ / "replies").string()) + " > " + shell_quoted((io_ / "out").string()) +
                             " 2> " + shell_quoted((io_ / "err").string()));
  }

  // Must stay declared before folder_ and io_: members are initialised in this order, and both are
  // built from root_.path().
  TempDir root_;
  fs::path folder_;
  fs::path io_;
};

class FromDos : public testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so the tests of this fixture need not ask
  // for the tools themselves.
  void SetUp() override {
    if (!tool_installed("zip") || !tool_installed("unzip")) GTEST_SKIP() << "zip and unzip must be installed";
    dos.fill_as_dos_left_it();
  }
  DosFolder dos;
};

TEST_F(FromDos, BeforeTheConversionTheCatalogueStopsAtTheDosPathAndNamesItsLine) {
  // Taken before the start, so that the last check covers the refusal as a whole, not just the
  // configuration.
  const FileTree before = dos.files();
  EXPECT_EQ(dos.catalogue({"n", "q"}).exit_status, 76);
  EXPECT_TRUE(holds(dos.out(), "Line 7 of KARVENT.CFG is a DOS path: C:\\KARVENT\\NOTES\\")) << dos.out();
  EXPECT_TRUE(holds(dos.out(), "karvent --from-dos")) << dos.out();
  EXPECT_EQ(dos.files(), before) << "the refused start made or changed a file";
}

TEST_F(FromDos, ConvertsTheConfigurationAndTheTextsAndSaysWhatItChanged) {
  ASSERT_EQ(dos.from_dos().exit_status, 0) << dos.err();
  EXPECT_EQ(dos.err(), "");
  EXPECT_EQ(read_file(dos.path("karvent.cfg")), kLinuxConfig);
  EXPECT_EQ(dos.members("notes/KARDATA.ZIP"),
            (Members{{"1", kCrepesUtf8}, {"2", kMuesliUtf8}, {"3", kPlain}, {"4", kAlreadyUtf8}}));
  EXPECT_EQ(dos.members("kardata.zip"), (Members{{"1", kBruleeUtf8}}));
  // The first byte of a record is its status, so bytes 1 to 5 open the description. The \x88 among
  // them shows that the index stays in code page 437 while the texts become UTF-8.
  EXPECT_EQ(read_file(dos.path("notes/karvent.key")).substr(1, 5), "Cr\x88pe") << "the index was converted";

  const std::string out = dos.out();
  for (const std::string line : {
           "This folder (karvent) is taken for the DOS directory C:\\KARVENT",
           "notes/KARDATA.ZIP: 2 of 4 texts made UTF-8 from code page 437; 2 were already.\n",
           "karvent.cfg line 1:  EDIT  ->  eval \"${VISUAL:-${EDITOR:-$(command -v editor||echo vi)}}\"\n",
           "karvent.cfg line 2:  LIST  ->  eval \"${PAGER:-$(command -v pager||echo less)}\"\n",
           "karvent.cfg line 3:  PKUNZIP -o  ->  unzip -o -qq\n",
           "karvent.cfg line 4:  PKZIP -u  ->  zip -q\n",
           "karvent.cfg line 7:  C:\\KARVENT\\NOTES\\  ->  notes/\n",
           "karvent.cfg line 8:  C:\\KARVENT\\  ->  (empty: this folder)\n",
           "karvent.cfg line 9:  C:\\KARVENT\\RECIPES\\  ->  Recipes/\n",
           "To undo it all:  cp -a from-dos-backup/. .\n",
       }) {
    // The expected lines are written unbroken, which works because out() has joined the wrapped
    // ones; the full output is printed when one is missing.
    EXPECT_TRUE(holds(out, line)) << "missing: " << line << "\nin:\n" << out;
  }
  EXPECT_FALSE(holds(out, "text 1 of")) << "progress went into a file:\n" << out;
}

TEST_F(FromDos, TheConvertedCatalogueShowsEveryEntryAndTextAsUtf8) {
  ASSERT_EQ(dos.from_dos().exit_status, 0) << dos.err();
  // Views texts 1 to 3 of directory 1, then goes to directory 2 and views its text 1. Text 4 is
  // not opened; its description must show in the listing all the same.
  ASSERT_EQ(dos.catalogue({"n", "v", "1", "v", "2", "v", "3", "dir", "2", "v", "1", "q"}).exit_status, 0) << dos.out();
  for (const std::string description :
       {"Cr\xc3\xaapes \xc3\xa0 la cr\xc3\xa8me", "M\xc3\xbcsli", "Plain", "D\xc3\xa9j\xc3\xa0",
        "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
        "e"}) {
    EXPECT_TRUE(holds(dos.out(), description)) << "not listed: " << description;
  }
  // One comparison checks both the bytes and the order of the four views.
  EXPECT_EQ(dos.viewed(), kCrepesUtf8 + kMuesliUtf8 + kPlain + kBruleeUtf8);
}

TEST_F(FromDos, EditingAnOldEntryStoresIntoTheOneArchiveThatIsThere) {
  ASSERT_EQ(dos.from_dos().exit_status, 0) << dos.err();
  ASSERT_EQ(dos.catalogue({"n", "e", "1", "dir", "2", "e", "1", "q"}).exit_status, 0) << dos.out();
  // Each edit kept the text it replaced, in VERSIONS/ beside the archive.
  EXPECT_EQ(dos.names_in("notes"), (Names{"KARDATA.ZIP", "VERSIONS", "karvent.key", "kill.fil"}));
  EXPECT_EQ(dos.members("notes/KARDATA.ZIP"),
            (Members{{"1", kCrepesUtf8 + "edited\r\n"}, {"2", kMuesliUtf8}, {"3", kPlain}, {"4", kAlreadyUtf8}}));
  EXPECT_EQ(dos.names_in(""),
            (Names{"Recipes", "VERSIONS", "from-dos-backup", "kardata.zip", "karvent.cfg", "karvent.key", "kill.fil",
                   "notes"}));
  EXPECT_EQ(dos.members("kardata.zip"), (Members{{"1", kBruleeUtf8 + "edited\r\n"}}));
}

TEST_F(FromDos, ASecondRunChangesNothingAndTheBackupUndoesTheFirst) {
  const FileTree original = dos.files();
  ASSERT_EQ(dos.from_dos().exit_status, 0) << dos.err();
  const FileTree converted = dos.files();

  ASSERT_EQ(dos.from_dos().exit_status, 0) << dos.err();
  EXPECT_TRUE(holds(dos.out(), "Nothing to change")) << dos.out();
  // The comparison includes from-dos-backup/ itself, so a backup rewritten with converted files
  // would also fail here.
  EXPECT_EQ(dos.files(), converted) << "the second run changed a file or made a second backup";

  // The backup holds each changed file as it was, and only those.
  FileTree backup;
  for (const auto& [name, bytes] : converted) {
    // "from-dos-backup/" is 16 characters long; cutting it off turns "from-dos-backup/karvent.cfg"
    // into "karvent.cfg", the name the file has in the original tree.
    if (name.starts_with("from-dos-backup/")) backup[name.substr(16)] = bytes;
  }
  EXPECT_EQ(backup, (FileTree{{"karvent.cfg", kDosConfig},
                              {"notes/KARDATA.ZIP", original.at("notes/KARDATA.ZIP")},
                              {"kardata.zip", original.at("kardata.zip")}}));

  ASSERT_EQ(
      run_through_shell("cd " + shell_quoted(dos.folder().string()) + " && cp -a from-dos-backup/. .").exit_status, 0);
  FileTree undone = dos.files();
  // Copying back does not remove the backup, so it is taken out before the tree is compared with
  // the original.
  std::erase_if(undone, [](const auto& file) { return file.first.starts_with("from-dos-backup/"); });
  EXPECT_EQ(undone, original);
}

TEST_F(FromDos, EachTextKeepsItsNameItsPlaceAndItsTime) {
  const std::string archive = "notes/KARDATA.ZIP";
  const std::vector<std::string> names = dos.member_names(archive);
  const std::string time_of_1 = dos.member_time(archive, "1");
  // Without this check, two identical error listings would pass as equal times at the end.
  ASSERT_EQ(time_of_1.size(), 15u) << time_of_1;
  ASSERT_EQ(dos.from_dos().exit_status, 0) << dos.err();
  EXPECT_EQ(dos.member_names(archive), names);
  EXPECT_EQ(dos.member_time(archive, "1"), time_of_1);
}

TEST_F(FromDos, AMemberThatIsNoTextOfTheCatalogueIsLeftAsItIs) {
  // The s suffix keeps all 9 bytes; as a plain literal the string would end at the zero byte after
  // 4. The \x88 would change if the member were converted after all.
  const std::string binary = "PK\x03\x04\x00\x88\xff\r\n"s;
  // This adds to the kardata.zip that is already there. old/8 holds code page 437 text that could
  // be converted, so finding it unchanged shows that its name decides, not its bytes.
  dos.make_archive("kardata.zip", {{"1", kBrulee}, {"7", binary}, {"old/8", kMuesli}});
  ASSERT_EQ(dos.from_dos().exit_status, 0) << dos.err();
  EXPECT_EQ(dos.members("kardata.zip"), (Members{{"1", kBruleeUtf8}, {"7", binary}, {"old/8", kMuesli}}));
  EXPECT_TRUE(holds(dos.out(), "left alone: 7 (not a text: it holds zero bytes)")) << dos.out();
  EXPECT_TRUE(holds(dos.out(), "left alone: old/")) << dos.out();
}

TEST(FromDosFolder, AFolderOfAnotherNameNeedsItsDosDirectoryToPlaceTheLines) {
  if (!tool_installed("zip") || !tool_installed("unzip")) GTEST_SKIP() << "zip and unzip must be installed";
  DosFolder dos("copied");
  dos.fill_as_dos_left_it();

  EXPECT_EQ(dos.from_dos().exit_status, 1);
  EXPECT_TRUE(holds(dos.out(), "No DOS directory named copied is in karvent.cfg")) << dos.out();
  EXPECT_TRUE(holds(dos.out(), "karvent.cfg line 7:  C:\\KARVENT\\NOTES\\  left as it was")) << dos.out();
  EXPECT_TRUE(holds(dos.err(), "karvent --from-dos 'C:\\ITS\\PATH'")) << dos.err();
  // Lines 3 and 4 serve the archives of the lines it could not place too.
  EXPECT_TRUE(holds(dos.out(), "karvent.cfg lines 3 and 4 are left as they were")) << dos.out();
  EXPECT_EQ(read_file(dos.path("karvent.cfg")),
            "eval \"${VISUAL:-${EDITOR:-$(command -v editor||echo vi)}}\"\r\n"
            "eval \"${PAGER:-$(command -v pager||echo less)}\"\r\nPKUNZIP -o\r\nPKZIP -u\r\nline five is kept\r\n\r\n"
            "C:\\KARVENT\\NOTES\\\r\nC:\\KARVENT\\\r\nC:\\KARVENT\\RECIPES\\\r\n\r\n\r\n"
            "written by the DOS set-up\r\n\x1a");
  EXPECT_EQ(dos.catalogue({"n", "q"}).exit_status, 76);

  ASSERT_EQ(dos.from_dos("'C:\\KARVENT'").exit_status, 0) << dos.err();
  EXPECT_EQ(read_file(dos.path("karvent.cfg")), kLinuxConfig);
  // Each of the two runs changed the configuration and so made its own backup. The second takes a
  // new name, which leaves the first with the configuration as DOS wrote it.
  EXPECT_EQ(dos.names_in(""), (Names{"Recipes", "from-dos-backup", "from-dos-backup-2", "kardata.zip", "karvent.cfg",
                                     "karvent.key", "kill.fil", "notes"}));
  EXPECT_EQ(read_file(dos.path("from-dos-backup/karvent.cfg")), kDosConfig);
  EXPECT_EQ(dos.catalogue({"n", "q"}).exit_status, 0) << dos.out();
}

// Its messages are UTF-8 of its own, never squeezed through code page 437.
TEST(FromDosFolder, AFolderNamedInCharactersCodePage437LacksIsNamedAsItIs) {
  if (!tool_installed("zip") || !tool_installed("unzip")) GTEST_SKIP() << "zip and unzip must be installed";
  DosFolder dos("notes-\xe6\x97\xa5\xe6\x9c\xac");  // notes-日本
  dos.fill_as_dos_left_it();
  // With no configuration the program has to stop with a message naming the folder, and that is
  // the text under test.
  fs::remove(dos.path("karvent.cfg"));

  EXPECT_EQ(dos.from_dos().exit_status, 1);
  EXPECT_TRUE(holds(dos.err(), "There is no KARVENT.CFG (in any case) in ")) << dos.err();
  EXPECT_TRUE(holds(dos.err(), "/notes-\xe6\x97\xa5\xe6\x9c\xac.")) << dos.err();
  // Two question marks are what the two characters would turn into if the message went through
  // code page 437.
  EXPECT_FALSE(holds(dos.err(), "notes-??")) << dos.err();
}

TEST_F(FromDos, ALineItCannotPlaceIsNamedAndLeftAsItWas) {
  write_file(dos.path("karvent.cfg"),
             "EDIT\r\nLIST\r\nPKUNZIP -o\r\nPKZIP -u\r\n\r\n\r\n"
             "C:\\KARVENT\\NOTES\\\r\nC:\\KARVENT\\\r\nC:\\KARVENT\\RECIPES\\\r\nC:\\KARVENT\\WORK\\\r\nA:\\\r\n");

  EXPECT_EQ(dos.from_dos().exit_status, 1);
  EXPECT_TRUE(holds(dos.out(),
                    "karvent.cfg line 10:  C:\\KARVENT\\WORK\\  left as it was:\n"
                    "  there is no directory WORK in this folder.\n"))
      << dos.out();
  EXPECT_TRUE(holds(dos.out(), "karvent.cfg line 11:  A:\\  left as it was:\n  it is on drive A:")) << dos.out();
  EXPECT_TRUE(holds(dos.out(),
                    "  Line 11 names A:\\, a floppy disk. Write an empty line there, or a folder such as backup/.\n"))
      << dos.out();
  EXPECT_TRUE(holds(read_file(dos.path("karvent.cfg")), "\r\nRecipes/\r\nC:\\KARVENT\\WORK\\\r\nA:\\\r\n"));
  EXPECT_TRUE(holds(dos.err(), "Data directory lines still name a DOS directory")) << dos.err();
  EXPECT_TRUE(holds(dos.err(), "Correct the line by hand: empty for this folder")) << dos.err();

  // The catalogue that meets the line then says to edit it, not to convert again.
  EXPECT_EQ(dos.catalogue({"n", "dir", "4"}).exit_status, 76);
  EXPECT_TRUE(holds(dos.out(), "Edit line 10: write an empty line, or a folder here such as notes/.")) << dos.out();
  EXPECT_FALSE(holds(dos.out(), "run  karvent --from-dos")) << dos.out();
}

TEST_F(FromDos, ALinuxCommandLineIsLookedUpByItsOwnName) {
  // A name of characters that code page 437 lacks, on the PATH.
  const std::string editor = "\xe7\xb7\xa8\xe9\x9b\x86";
  // The directory lies beside the catalogue's folder, so the program can find the editor through
  // PATH only.
  const fs::path bin = dos.folder().parent_path() / "bin";
  fs::create_directories(bin);
  write_file(bin / editor, "#!/bin/sh\n");
  fs::permissions(bin / editor, fs::perms::owner_all);
  std::string config = kDosConfig;
  config.replace(0, 4, editor + " -w");
  write_file(dos.path("karvent.cfg"), config);

  // The test's directory is put in front and the shell fills in the old PATH from the double
  // quotes, so zip and unzip are still found.
  ASSERT_EQ(dos.from_dos("", "PATH=" + shell_quoted(bin.string()) + ":\"$PATH\"").exit_status, 0) << dos.err();
  EXPECT_TRUE(read_file(dos.path("karvent.cfg"))
                  .starts_with(editor + " -w\r\neval \"${PAGER:-$(command -v pager||echo less)}\"\r\n"))
      << read_file(dos.path("karvent.cfg"));
}

// prepare spoils a filled folder in one way. It is a plain function pointer, so the lambdas in the
// table must not capture anything.
struct FailureCase {
  std::string name;
  void (*prepare)(const DosFolder&);
  std::string arguments;
  std::string environment;
  int exit_status;
  std::string message;
};

// googletest finds this by its name and argument type and uses it to show the case by name in its
// messages.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FromDosFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(FromDosFailure, StopsWithAPlainMessageAndChangesNothing) {
  if (!tool_installed("zip") || !tool_installed("unzip")) GTEST_SKIP() << "zip and unzip must be installed";
  DosFolder dos;
  dos.fill_as_dos_left_it();
  GetParam().prepare(dos);
  // Taken after prepare, so that the damage done on purpose does not count as a change made by the
  // program.
  const FileTree before = dos.files();

  EXPECT_EQ(dos.from_dos(GetParam().arguments, GetParam().environment).exit_status, GetParam().exit_status);
  EXPECT_TRUE(holds(dos.err(), GetParam().message)) << dos.err();
  // In the BrokenArchive case notes/KARDATA.ZIP is sound and has texts to convert, yet it must be
  // untouched: no archive may be rewritten before all have been found readable.
  EXPECT_EQ(dos.files(), before);
}

// Status 1 stands for a folder or machine that cannot be converted as it is, 2 for a bad argument.
// In the last case the shell drops the unquoted backslash, so the program receives C:KARVENT.
// Names become test names: they must be unique and hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Table, FromDosFailure,
    testing::Values(FailureCase{"NoConfiguration", [](const DosFolder& dos) { fs::remove(dos.path("karvent.cfg")); },
                                "", "", 1, "There is no KARVENT.CFG (in any case) in "},
                    FailureCase{"TenLines",
                                [](const DosFolder& dos) {
                                  // EDIT and nine empty lines make ten, one short of the eleven
                                  // needed.
                                  write_file(dos.path("karvent.cfg"), "EDIT\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
                                },
                                "", "", 1, "KARVENT.CFG has 10 lines; it needs eleven"},
                    FailureCase{"NoArchiver", [](const DosFolder&) {}, "", "PATH=/nonexistent", 1,
                                "unzip is not installed (not found on PATH)"},
                    FailureCase{
                        "BrokenArchive",
                        [](const DosFolder& dos) { write_file(dos.path("kardata.zip"), "PK\x03\x04 not an archive"); },
                        "", "", 1, "kardata.zip is damaged: it cannot be read as a zip archive"},
                    FailureCase{"RelativeDosDirectory", [](const DosFolder&) {}, "KARVENT", "", 2,
                                "'KARVENT' is not a DOS directory named from its drive's root"},
                    FailureCase{"BackslashTakenByTheShell", [](const DosFolder&) {}, "C:\\KARVENT", "", 2,
                                "put the directory in single quotes, as in  karvent --from-dos 'C:\\KARVENT'"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
}  // namespace karvent
