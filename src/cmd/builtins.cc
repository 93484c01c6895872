#include "cmd/builtins.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <optional>
#include <string>

#include "cmd/dos_names.h"
#include "cmd/file_copy.h"

namespace karvent::cmd {

namespace {

constexpr std::string_view kSyntaxError = "The syntax of the command is incorrect.";
constexpr std::string_view kFileNotFound = "File not found";
constexpr std::string_view kNoSuchFile = "The system cannot find the file specified.";
constexpr std::string_view kNoSuchPath = "The system cannot find the path specified.";
constexpr std::string_view kAccessDenied = "Access is denied.";
constexpr std::string_view kDiskFull = "There is not enough space on the disk.";
constexpr std::string_view kOntoItself = "The file cannot be copied onto itself.";

int fail(Session& session, std::string_view message) {
    session.err << message << '\n';
    return 1;
}

std::string messageFor(int error, std::string_view whenMissing) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return std::string(whenMissing);
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return std::string(kAccessDenied);
        case ENOSPC:
        case EDQUOT:
            return std::string(kDiskFull);
        default:
            return std::strerror(error);
    }
}

bool isDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ---- ECHO ----------------------------------------------------------------

int echoCommand(Session& session, const CommandLine& line) {
    // One blank separates the command from its text; the rest is the text.
    const std::size_t textStart = line.words[0].end + 1;
    const std::string_view text = textStart < line.text.size() ? line.text.substr(textStart) : "";
    if (trimBlanks(text).empty()) {
        session.out << "ECHO is on.\n";
    } else {
        session.out << text << '\n';
    }
    return 0;
}

// ---- IF [NOT] EXIST path command -----------------------------------------

int ifCommand(Session& session, const CommandLine& line) {
    const std::vector<Word>& words = line.words;
    const bool negated = words.size() > 1 && equalsIgnoringCase(words[1].text, "NOT");
    const std::size_t existAt = negated ? 2 : 1;
    // Any other IF is the shell's own "if".
    if (words.size() <= existAt || !equalsIgnoringCase(words[existAt].text, "EXIST")) {
        return session.runShell(line.text);
    }
    if (words.size() < existAt + 3) return fail(session, kSyntaxError);
    const bool exists = findPath(words[existAt + 1].text).has_value();
    if (exists == negated) return 0;
    return session.runCommand(restFrom(line.text, words[existAt + 1].end));
}

// ---- COPY source [target] ------------------------------------------------

// Where a copy of `source` (as found) goes for the target the user typed.
std::string copyDestination(const std::string& source, const std::string& typedTarget) {
    const std::optional<std::string> target = findPath(typedTarget);
    if (!target) return pathForNew(typedTarget);
    if (!isDirectory(*target)) return *target;
    const std::string inside = joinPath(*target, splitLastComponent(source).name);
    return findPath(inside).value_or(inside);
}

int copyCommand(Session& session, const CommandLine& line) {
    const std::vector<Word>& words = line.words;
    if (words.size() < 2 || words.size() > 3) return fail(session, kSyntaxError);
    const std::optional<std::string> source = findPath(words[1].text);
    CopyResult result{CopyFailure::source, ENOENT};
    if (source) {
        result = copyFile(*source, copyDestination(*source, words.size() == 3 ? words[2].text : "."));
    }
    switch (result.failure) {
        case CopyFailure::none:
            session.out << "        1 file(s) copied.\n";
            return 0;
        case CopyFailure::source:
            session.err << messageFor(result.error, kNoSuchFile) << '\n';
            break;
        case CopyFailure::target:
            session.err << messageFor(result.error, kNoSuchPath) << '\n';
            break;
        case CopyFailure::sameFile:
            session.err << kOntoItself << '\n';
            break;
    }
    session.out << "        0 file(s) copied.\n";
    return 1;
}

// ---- DEL / ERASE pattern... ----------------------------------------------

// The files (never directories) that `typed` names: a wildcard pattern in
// its last component, or one name. Nothing when the directory is missing.
std::optional<std::vector<std::string>> filesNamedBy(const std::string& typed) {
    std::vector<std::string> files;
    const PathParts parts = splitLastComponent(typed);
    if (!hasWildcards(parts.name)) {
        const std::optional<std::string> found = findPath(typed);
        if (found && !isDirectory(*found)) files.push_back(*found);
        return files;
    }
    std::string dir;
    if (!parts.dir.empty()) {
        std::optional<std::string> foundDir = findPath(parts.dir);
        if (!foundDir) return std::nullopt;
        dir = *foundDir;
    }
    for (const std::string& name : namesMatching(dir, parts.name)) {
        std::string path = joinPath(dir, name);
        if (!isDirectory(path)) files.push_back(std::move(path));
    }
    return files;
}

int deleteFiles(Session& session, const std::string& typed) {
    const std::optional<std::vector<std::string>> files = filesNamedBy(typed);
    if (!files) return fail(session, kNoSuchPath);
    if (files->empty()) return fail(session, kFileNotFound);
    int status = 0;
    for (const std::string& file : *files) {
        if (::unlink(file.c_str()) != 0) status = fail(session, messageFor(errno, kFileNotFound));
    }
    return status;
}

int deleteCommand(Session& session, const CommandLine& line) {
    if (line.words.size() < 2) return fail(session, kSyntaxError);
    int status = 0;
    for (std::size_t i = 1; i < line.words.size(); ++i) {
        if (deleteFiles(session, line.words[i].text) != 0) status = 1;
    }
    return status;
}

// ---- TYPE file... --------------------------------------------------------

int typeFile(Session& session, const std::string& typed) {
    const std::optional<std::string> found = findPath(typed);
    if (!found) return fail(session, kNoSuchFile);
    const int fd = ::open(found->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(session, messageFor(errno, kNoSuchFile));
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        session.out.write(buffer, got);
    }
    const int readError = got < 0 ? errno : 0;
    ::close(fd);
    if (readError != 0) return fail(session, messageFor(readError, kNoSuchFile));
    return 0;
}

int typeCommand(Session& session, const CommandLine& line) {
    if (line.words.size() < 2) return fail(session, kSyntaxError);
    int status = 0;
    for (std::size_t i = 1; i < line.words.size(); ++i) {
        if (typeFile(session, line.words[i].text) != 0) status = 1;
    }
    return status;
}

// ---- DIR [path] ----------------------------------------------------------

struct Listing {
    std::string dir;  // "" is the working directory
    std::vector<std::string> names;
};

// What `typed` lists: a directory's entries, the matches of a wildcard
// pattern, or one file.
std::optional<Listing> listingFor(const std::string& typed) {
    const PathParts parts = splitLastComponent(typed);
    if (hasWildcards(parts.name)) {
        Listing listing;
        if (!parts.dir.empty()) {
            std::optional<std::string> dir = findPath(parts.dir);
            if (!dir) return std::nullopt;
            listing.dir = *dir;
        }
        listing.names = namesMatching(listing.dir, parts.name);
        if (listing.names.empty()) return std::nullopt;
        return listing;
    }
    const std::optional<std::string> found = findPath(typed);
    if (!found) return std::nullopt;
    if (isDirectory(*found)) return Listing{*found, namesMatching(*found, "*")};
    const PathParts foundParts = splitLastComponent(*found);
    return Listing{foundParts.dir, {foundParts.name}};
}

std::string absoluteDirectory(const std::string& dir) {
    char* resolved = ::realpath(dir.empty() ? "." : dir.c_str(), nullptr);
    if (!resolved) return dir;
    std::string absolute = resolved;
    std::free(resolved);
    return absolute;
}

int dirCommand(Session& session, const CommandLine& line) {
    if (line.words.size() > 2) return fail(session, kSyntaxError);
    const std::optional<Listing> listing = listingFor(line.words.size() == 2 ? line.words[1].text : ".");
    if (!listing) return fail(session, kFileNotFound);

    std::ostream& out = session.out;
    out << " Directory of " << absoluteDirectory(listing->dir) << "\n\n";
    std::size_t fileCount = 0;
    std::size_t dirCount = 0;
    std::uintmax_t byteCount = 0;
    for (const std::string& name : listing->names) {
        const std::string path = joinPath(listing->dir, name);
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) ::lstat(path.c_str(), &info);
        if (S_ISDIR(info.st_mode)) {
            ++dirCount;
            out << std::setw(14) << "<DIR>";
        } else {
            ++fileCount;
            byteCount += static_cast<std::uintmax_t>(info.st_size);
            out << std::setw(14) << info.st_size;
        }
        out << "  " << name << '\n';
    }
    out << std::setw(9) << fileCount << " file(s) " << std::setw(14) << byteCount << " bytes\n";
    out << std::setw(9) << dirCount << " dir(s)\n";
    return 0;
}

// ---- CD [dir] ------------------------------------------------------------

int cdCommand(Session& session, const CommandLine& line) {
    if (line.words.size() > 2) return fail(session, kSyntaxError);
    if (line.words.size() == 1) {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return fail(session, messageFor(errno, kNoSuchPath));
        session.out << cwd << '\n';
        std::free(cwd);
        return 0;
    }
    const std::optional<std::string> dir = findPath(line.words[1].text);
    if (!dir) return fail(session, kNoSuchPath);
    if (::chdir(dir->c_str()) != 0) return fail(session, messageFor(errno, kNoSuchPath));
    return 0;
}

// ---- EXIT ----------------------------------------------------------------

// EXIT [status], the status as cmd takes it, so that "exit 3" in a script
// does not report success.
int exitCommand(Session& session, const CommandLine& line) {
    session.exitRequested = true;
    if (line.words.size() == 1) return 0;
    const std::string& typed = line.words[1].text;
    int status = 0;
    const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), status);
    if (line.words.size() > 2 || error != std::errc() || end != typed.data() + typed.size() ||
        status < 0 || status > 255) {
        return fail(session, kSyntaxError);
    }
    return status;
}

struct NamedBuiltin {
    std::string_view name;
    Builtin run;
};

constexpr std::array kBuiltins{
    NamedBuiltin{"CD", cdCommand},     NamedBuiltin{"COPY", copyCommand},
    NamedBuiltin{"DEL", deleteCommand}, NamedBuiltin{"DIR", dirCommand},
    NamedBuiltin{"ECHO", echoCommand}, NamedBuiltin{"ERASE", deleteCommand},
    NamedBuiltin{"EXIT", exitCommand}, NamedBuiltin{"IF", ifCommand},
    NamedBuiltin{"TYPE", typeCommand},
};

}  // namespace

Builtin findBuiltin(std::string_view name) {
    for (const NamedBuiltin& builtin : kBuiltins) {
        if (equalsIgnoringCase(builtin.name, name)) return builtin.run;
    }
    return nullptr;
}

}  // namespace karvent::cmd
