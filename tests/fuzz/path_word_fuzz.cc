// SPDX-License-Identifier: MIT
// A data directory's path in a command text, on any path the catalogue lets
// become current: karvent-cmd reads it back as exactly one word, the path
// itself, wherever it stands in a form; and a path left unquoted holds
// nothing that the shell running the archiver would act on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/data_directory.h"
#include "cmd/words.h"
#include "entries/shell_forms.h"
#include "fuzz_check.h"

namespace karvent {
namespace {

std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> texts;
  for (const cmd::Word& word : cmd::split_words(line)) texts.push_back(word.text);
  return texts;
}

}  // namespace
}  // namespace karvent

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace karvent;
  const std::string path(reinterpret_cast<const char*>(data), size);
  // What never becomes current, and what no configuration line can hold.
  if (path.empty() || holds_shell_expansion(path) || is_dos_path(path) || path.find('\0') != std::string::npos) return 0;
  const std::string word = as_path_word(path);
  FUZZ_REQUIRE(words_of("COPY " + word + "  12") == (std::vector<std::string>{"COPY", path, "12"}));
  FUZZ_REQUIRE(words_of("zip -q " + word + " 12") == (std::vector<std::string>{"zip", "-q", path, "12"}));
  if (word == path) {
    FUZZ_REQUIRE(path.find_first_of(kCharactersTheShellReads) == std::string::npos);
  } else {
    FUZZ_REQUIRE(word == "\"" + path + "\"");
  }
  return 0;
}
