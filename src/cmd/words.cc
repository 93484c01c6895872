#include "cmd/words.h"

namespace karvent::cmd {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

namespace {

std::size_t skipBlanks(std::string_view line, std::size_t pos) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    return pos;
}

// Reads the word that starts at `pos` (not a blank); returns it with the
// offset just past it.
Word readWord(std::string_view line, std::size_t pos) {
    Word word;
    bool quoted = false;
    for (; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            quoted = !quoted;
        } else if (isBlank(c) && !quoted) {
            break;
        } else {
            word.text += c;
        }
    }
    word.end = pos;
    return word;
}

}  // namespace

std::vector<Word> splitWords(std::string_view line) {
    std::vector<Word> words;
    for (std::size_t pos = skipBlanks(line, 0); pos < line.size();
         pos = skipBlanks(line, pos)) {
        words.push_back(readWord(line, pos));
        pos = words.back().end;
    }
    return words;
}

std::string_view restFrom(std::string_view line, std::size_t offset) {
    if (offset >= line.size()) return {};
    return line.substr(skipBlanks(line, offset));
}

std::string_view trimBlanks(std::string_view line) {
    line = restFrom(line, 0);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    return line;
}

}  // namespace karvent::cmd
