#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tulvaro::host {

// The host's command line. Every setting that a device would fix (its storage folder, the user
// directory, the permission answer, the frame rate) is a host option here; the content server,
// probe and digest overrides exist for tests only.
struct HostOptions {
    std::optional<std::string> scriptPath;
    // Interactive modes: the screen in a desktop window, or as the listing in the terminal.
    bool window = false;
    bool terminal = false;
    bool trace = false;
    std::optional<std::string> deviceRoot;
    std::optional<std::string> userDirectory;
    std::optional<std::string> packageDir;
    int framesPerSecond = 200;
    bool denyPermission = false;
    // Unset: the runtime's own idle time-out.
    std::optional<int> httpIdleTimeoutSeconds;
    std::optional<std::string> contentBase;
    std::optional<std::string> probe;
    std::optional<std::string> digestsFile;
    // At the end, the longest turn of the event loop while a request was under way.
    bool loopStats = false;
    bool help = false;
};

struct ParsedOptions {
    HostOptions options;
    std::string error; // empty when the command line was good
};

ParsedOptions parseHostOptions(const std::vector<std::string>& args);
std::string hostUsage();
// The commands of the interactive modes, one line each.
std::string hostCommands();

} // namespace tulvaro::host
