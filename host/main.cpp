/*
 * Hands the command-line arguments and standard streams to runHost.
 */
#include "host/HostProgram.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tulvaro::host::runHost(args, std::cout, std::cerr);
}
