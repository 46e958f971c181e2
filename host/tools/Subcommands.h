#pragma once

#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tulvaro {

// The main() of a tool with subcommands, "TOOL COMMAND ARGS...": runs the command named first
// with the arguments after it, or prints the usage and ends with status 2.
using Subcommand = int (*)(const std::vector<std::string>& args);

inline int runSubcommand(int argc, char** argv, std::string_view usage,
                         std::initializer_list<std::pair<std::string_view, Subcommand>> commands) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty()) {
        std::string command = args.front();
        args.erase(args.begin());
        for (const auto& [name, run] : commands) {
            if (command == name)
                return run(args);
        }
    }
    std::cerr << usage;
    return 2;
}

} // namespace tulvaro
