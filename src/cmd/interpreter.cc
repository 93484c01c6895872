#include "cmd/interpreter.h"

#include <unistd.h>

#include <cstdlib>

#include "cmd/shell.h"
#include "cmd/words.h"

namespace karvent::cmd {

Interpreter::Interpreter(std::ostream& out, std::ostream& err)
    : session_{out, err, [this](std::string_view line) { return runLine(line); },
               [this](std::string_view text) { return handToShell(text); }} {}

int Interpreter::runLine(std::string_view line) {
    CommandLine command{restFrom(line, 0), {}};
    command.words = splitWords(command.text);
    if (command.words.empty()) return 0;
    if (const Builtin builtin = findBuiltin(command.words[0].text)) {
        const int status = builtin(session_, command);
        session_.out.flush();
        return status;
    }
    return handToShell(line);
}

int Interpreter::handToShell(std::string_view text) {
    // The child writes to the same files: what is buffered here comes first.
    session_.out.flush();
    session_.err.flush();
    return runShell(std::string(text), session_.err);
}

int Interpreter::runSession(std::istream& in) {
    int status = 0;
    std::string line;
    while (!session_.exitRequested) {
        session_.out << promptText() << std::flush;
        if (!std::getline(in, line)) break;
        status = runLine(line);
    }
    return status;
}

std::string promptText() {
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return "> ";
    std::string prompt = std::string(cwd) + "> ";
    std::free(cwd);
    return prompt;
}

}  // namespace karvent::cmd
