#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "cmd/builtins.h"

namespace karvent::cmd {

class Interpreter {
public:
    Interpreter(std::ostream& out, std::ostream& err);
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Runs one command line: a built-in, or else the text unchanged by
    // /bin/sh. Returns its exit status.
    int runLine(std::string_view line);

    // Reads and runs lines, each after a prompt naming the working
    // directory, until EXIT or the end of `in`. Returns the status of the
    // last line run.
    int runSession(std::istream& in);

    bool exitRequested() const { return session_.exitRequested; }

private:
    int handToShell(std::string_view text);

    Session session_;
};

// The prompt: the working directory followed by "> ".
std::string promptText();

}  // namespace karvent::cmd
