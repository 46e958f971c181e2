#pragma once

#include "host/HostOptions.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace tulvaro {
class Runtime;
}

namespace tulvaro::host {

class ScreenCommands;

// The desktop host: it stands in for the device, starts the launcher movie on the runtime and
// drives it, from a script (deterministic clock: no waiting between frames) or interactively
// (real-time clock, commands from standard input, the screen shown in a window or printed after
// each command).
class HostProgram {
public:
    HostProgram(HostOptions options, std::ostream& out, std::ostream& err);
    ~HostProgram();

    // The exit status: 0 at the end of the script, at end of input or when the app exits.
    int run();

private:
    struct CommandResult {
        bool ok = true;
        std::string error;
    };

    bool start();
    int runScript();
    int runInteractive();
    CommandResult execute(const std::string& line);
    CommandResult runFrames(long count);
    CommandResult waitUntilIdle();
    bool exited() const;
    void deliver();
    void watchLoopTurns();

    HostOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<ScreenCommands> screen_;
    std::deque<std::string> pendingInput_;
    bool inputClosed_ = false;
    // With --loop-stats: the turns that began or ended with a request under way.
    std::chrono::steady_clock::duration longestTurn_{};
    std::uint64_t busyTurns_ = 0;
};

// Runs the host as main() does, with the arguments after the program name.
int runHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tulvaro::host
