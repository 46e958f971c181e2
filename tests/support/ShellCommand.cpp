/*
 * Runs a command through popen, gathers its output in pieces, then takes the exit status from
 * pclose, which waits for the command to end.
 */
#include "tests/support/ShellCommand.h"

#include <cstdio>

#include <sys/wait.h>

namespace tulvaro::test {

ShellResult runShell(const std::string& command) {
    ShellResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.out += buffer;
    int status = ::pclose(pipe);
    if (status != -1 && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

} // namespace tulvaro::test
