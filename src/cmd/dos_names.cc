/*
 * Finds files by names whose case may differ from the one on disk, and matches DOS wildcards
 * against directory entries. findPath walks a path component by component, preferring an exact
 * entry and reading the directory only when there is none; pathForNew uses it for the directory of
 * a name still to be made. namesMatching reads a directory, filters it and sorts the result. Paths
 * must already use "/", and an empty directory means the working directory throughout. Nothing is
 * cached, so an answer holds only as long as the file system stays as it was.
 */
#include "cmd/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace karvent::cmd {

namespace {

// Folds A to Z only and ignores the locale; other bytes, such as those of accented letters in
// UTF-8, must match exactly.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameLetter(char a, char b) { return lowerAscii(a) == lowerAscii(b); }

// One part of a name (base or extension) against one part of a pattern.
// The star backtracks to the last star only, which is enough because a star
// matches any run.
bool matchesPart(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t lastStar = std::string_view::npos;
    std::size_t textAtStar = 0;
    while (t < text.size()) {
        // Tested before the letters, or a "*" in the name itself would use up the star as an
        // ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            lastStar = p++;
            textAtStar = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || sameLetter(pattern[p], text[t]))) {
            ++p;
            ++t;
        } else if (lastStar != std::string_view::npos) {
            // Lets the last star take one character more and tries again behind it. With "a*bc" on
            // "abbc" the star first takes nothing, "c" fails against the second "b", and the retry
            // with the star taking "b" succeeds.
            p = lastStar + 1;
            t = ++textAtStar;
        } else {
            return false;
        }
    }
    // At the end of the text a "?" stands for the blank padding of a DOS name.
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
    return p == pattern.size();
}

struct NameParts {
    std::string_view base;
    std::string_view extension;
};

NameParts splitAtLastDot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A name without a dot has an empty extension, just like one that ends in a dot.
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

bool entryExists(const std::string& path) {
    struct stat info;
    // lstat, so a symbolic link counts as an entry even when its target is gone.
    return ::lstat(path.c_str(), &info) == 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::vector<std::string> entryNames(const std::string& dir) {
    std::vector<std::string> names;
    DirHandle handle(::opendir(dir.empty() ? "." : dir.c_str()));
    // A directory that cannot be opened looks like an empty one to the callers.
    if (!handle) return names;
    while (const dirent* entry = ::readdir(handle.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

// The entry of `dir` whose name equals `name` without regard to case; of
// several such the first in sorted order, so the choice does not depend on
// the order the directory happens to keep.
std::optional<std::string> findIgnoringCase(const std::string& dir, std::string_view name) {
    std::optional<std::string> found;
    for (std::string& candidate : entryNames(dir)) {
        if (equalsIgnoringCase(candidate, name) && (!found || candidate < *found)) {
            found = std::move(candidate);
        }
    }
    return found;
}

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        // Skips empty components, so "a//b/" gives "a" and "b". The views point into `path`, which
        // must outlive them.
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The form with both ends also compares the lengths, so a mere prefix is not equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameLetter);
}

bool hasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    // Without a dot the pattern is held against the whole name, so "*" matches "a.txt". With one,
    // base and extension are matched apart, so "*.*" also matches "README", whose extension is
    // empty.
    if (pattern.find('.') == std::string_view::npos) return matchesPart(pattern, name);
    const NameParts patternParts = splitAtLastDot(pattern);
    const NameParts nameParts = splitAtLastDot(name);
    return matchesPart(patternParts.base, nameParts.base) &&
           matchesPart(patternParts.extension, nameParts.extension);
}

std::string joinPath(std::string_view dir, std::string_view name) {
    std::string joined(dir);
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

PathParts splitLastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {"", std::string(path)};
    // The root must stay "/": an empty directory would turn "/etc" into a name in the working
    // directory.
    if (slash == 0) return {"/", std::string(path.substr(1))};
    return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

std::optional<std::string> findPath(std::string_view path) {
    if (path.empty()) return std::nullopt;
    std::string found = path.front() == '/' ? "/" : "";
    for (std::string_view part : components(path)) {
        std::string exact = joinPath(found, part);
        // An exact entry wins, so both "key" and "KEY" stay reachable. "." and ".." are taken as
        // they stand, because entryNames leaves them out and a search would miss them.
        if (part == "." || part == ".." || entryExists(exact)) {
            found = std::move(exact);
            continue;
        }
        std::optional<std::string> other = findIgnoringCase(found, part);
        if (!other) return std::nullopt;
        found = joinPath(found, *other);
    }
    // Splitting dropped the final slash; put back, it makes the check below demand a directory.
    if (path.back() == '/' && found.back() != '/') found += '/';
    // Also refuses "file/" and a ".." beyond a missing directory.
    if (!entryExists(found)) return std::nullopt;
    return found;
}

std::string pathForNew(std::string_view path) {
    if (path.empty() || path.back() == '/') return std::string(path);
    PathParts parts = splitLastComponent(path);
    if (parts.dir.empty()) return parts.name;
    // Only the directory is looked up; the last component keeps the case it was typed in. With
    // "data" on disk, "DATA/New.txt" becomes "data/New.txt". A directory that is not found stays
    // as typed.
    return joinPath(findPath(parts.dir).value_or(parts.dir), parts.name);
}

std::vector<std::string> namesMatching(const std::string& dir, std::string_view pattern) {
    std::vector<std::string> names = entryNames(dir);
    std::erase_if(names, [&](const std::string& name) { return !matchesWildcard(pattern, name); });
    sortNames(names);
    return names;
}

void sortNames(std::vector<std::string>& names) {
    const auto foldedLess = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return lowerAscii(x) < lowerAscii(y); });
    };
    // Names equal without regard to case ("key", "KEY") keep a fixed order.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        if (foldedLess(a, b)) return true;
        if (foldedLess(b, a)) return false;
        // Byte order settles the tie, "KEY" before "key", since std::sort keeps no order among
        // elements it takes as equal.
        return a < b;
    });
}

}  // namespace karvent::cmd
