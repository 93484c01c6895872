// karvent --init where something is in its way: it refuses, or fails half-way,
// and the directory is left byte for byte as it was. (A new catalogue made
// in an empty directory, and started, is in tests/integration.)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "setup/init_catalogue.h"
#include "support/temp_dir.h"

namespace karvent {
namespace {

namespace fs = std::filesystem;

// Every entry under the working directory: a directory, or a file and its bytes.
std::map<std::string, std::string> tree_here() {
  std::map<std::string, std::string> tree;
  for (const auto& item : fs::recursive_directory_iterator(".")) {
    const std::string name = item.path().lexically_relative(".").string();
    tree[name] = item.is_directory() ? "<directory>" : "file: " + read_file(item.path());
  }
  return tree;
}

class InitCatalogue : public ::testing::Test {
 protected:
  InitCatalogue() { dir.enter(); }

  int init() { return init_catalogue(out, err); }

  TempDir dir;
  std::ostringstream out;
  std::ostringstream err;
};

struct InTheWay {
  const char* name;
  std::function<void()> make;
  const char* reason;  // the line on standard error that says why
};

void PrintTo(const InTheWay& c, std::ostream* out) { *out << c.name; }

void put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path());
  write_file(path, bytes);
}

const InTheWay kInTheWay[] = {
    {"Configuration", [] { put("KARVENT.CFG", "mine\r\n"); },
     "karvent: there is a catalogue here already: KARVENT.CFG."},
    {"ConfigurationInLowerCase", [] { put("karvent.cfg", "from a FAT disk\r\n"); },
     "karvent: there is a catalogue here already: karvent.cfg."},
    {"ConfigurationInMixedCase", [] { put("Karvent.Cfg", ""); },
     "karvent: there is a catalogue here already: Karvent.Cfg."},
    {"IndexInADataDirectory", [] { put("notes/KARVENT.KEY", "Ymy only note"); },
     "karvent: there is a catalogue in notes/ already: notes/KARVENT.KEY."},
    {"IndexInLowerCase", [] { put("attic/karvent.key", ""); },
     "karvent: there is a catalogue in attic/ already: attic/karvent.key."},
    {"ArchiveOfTexts", [] { put("recipes/KARDATA.ZIP", "PK"); },
     "karvent: there is a catalogue in recipes/ already: recipes/KARDATA.ZIP."},
    {"FileWhereADataDirectoryGoes", [] { put("work", "a file"); }, "karvent: work is here and is not a directory."},
};

class InitCatalogueInTheWay : public InitCatalogue, public ::testing::WithParamInterface<InTheWay> {};

TEST_P(InitCatalogueInTheWay, RefusesAndChangesNothing) {
  put("letters/KILL.FIL", "old kill file");
  GetParam().make();
  const auto before = tree_here();
  EXPECT_EQ(init(), 1);
  EXPECT_EQ(tree_here(), before);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            std::string(GetParam().reason) + "\nkarvent: --init never writes over a catalogue; nothing was changed.\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, InitCatalogueInTheWay, ::testing::ValuesIn(kInTheWay),
                         [](const auto& info) { return std::string(info.param.name); });

// The last data directory cannot take its kill file (a directory has that
// name, which no user, root included, can write as a file): everything made
// before is taken away again and a kill file it had replaced gets its bytes
// back, so the next --init is not refused by a half-made catalogue.
TEST_F(InitCatalogue, AFailureHalfWayTakesBackWhatItMade) {
  put("letters/KILL.FIL", "old kill file");
  fs::create_directories("attic/KILL.FIL");
  const auto before = tree_here();
  EXPECT_EQ(init(), 75);
  EXPECT_EQ(tree_here(), before);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "karvent: Cannot read attic/KILL.FIL: Is a directory.\n"
            "karvent: --init failed (error 75) and took back what it had made.\n");
}

}  // namespace
}  // namespace karvent
