#pragma once

#include <string>

namespace tulvaro::test {

struct ShellResult {
    // The exit status, or -1 when the command could not be run or did not exit.
    int status = -1;
    std::string out;
};

// Runs a shell command line and reads all it prints on standard output.
ShellResult runShell(const std::string& command);

} // namespace tulvaro::test
