#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tulvaro::test {

// A program the test starts, with a pipe to its standard input and one from its standard output
// (standard error goes with it). Dropping it kills the program if it still runs. The time limits
// only keep a broken test from hanging.
class ChildProcess {
public:
    // Fails (std::runtime_error) when the program cannot be started. extraEnvironment holds
    // NAME=VALUE entries added to the test's own environment.
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void write(const std::string& text);
    void closeInput();
    // The next line of output, without its newline; nothing when the output ended or the time ran
    // out first.
    std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Everything read so far.
    const std::string& output() const { return output_; }
    // Reads on until a line that contains part; returns whether one came.
    bool readUntil(const std::string& part, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Waits for the program to end; its exit status, or nothing when it did not end in time or
    // ended by a signal.
    std::optional<int> wait(std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    // Reads what the program wrote, waiting at most limit; false at the end or when nothing came.
    bool fill(std::chrono::milliseconds limit);

    pid_t pid_ = -1;
    int input_ = -1;
    int outputFd_ = -1;
    std::string pending_;
    std::string output_;
    bool ended_ = false;
};

} // namespace tulvaro::test
