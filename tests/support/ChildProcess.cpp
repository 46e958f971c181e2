/*
 * Starts a program with pipes on its standard streams and lets a test talk to it line by line.
 * Output flows through fill(), which appends it to pending_, where readLine() takes lines off the
 * front, and to output_, which keeps the full record for failure messages. Reading happens only
 * inside the calls that wait for something, so output() grows only through them. wait() reaps the
 * process and sets ended_, which tells the destructor that there is nothing left to kill.
 */
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tulvaro::test {

using Clock = std::chrono::steady_clock;

// args must hold at least the program's name, which is looked up on PATH when it has no slash.
ChildProcess::ChildProcess(const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnvironment) {
    int in[2], out[2];
    // O_CLOEXEC keeps the raw pipe ends out of the started program; the copies that dup2 makes on
    // the standard descriptors do not inherit the flag and stay open.
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    // The extra entries go first because getenv returns the first match, so they win over the same
    // name in the inherited environment.
    std::vector<std::string> environment = extraEnvironment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    // These arrays point into args and environment, so neither may change until the spawn call has
    // returned. Both lists must end with a null pointer.
    std::vector<char*> argv, envp;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const auto& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    int failed = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    // The parent then closes its copies of the child's ends: a read sees the end of the output
    // only when no process still holds the writing end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    outputFd_ = out[0];
    if (failed != 0) {
        ::close(input_);
        ::close(outputFd_);
        throw std::runtime_error("cannot start " + args.front() + ": " + std::strerror(failed));
    }
}

// Waiting after the kill reaps the child, which would otherwise stay a zombie until the test
// program ends.
ChildProcess::~ChildProcess() {
    if (!ended_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0)
        ::close(input_);
    if (outputFd_ >= 0)
        ::close(outputFd_);
}

// A pipe may take only part of the text, so the loop goes on from where the last write stopped.
// After closeInput() the text is dropped.
void ChildProcess::write(const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0 && input_ >= 0) {
        ssize_t wrote = ::write(input_, data, left);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            throw std::runtime_error("the program no longer reads its input");
        data += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
}

// Closing gives the program end-of-file on its input; the -1 keeps the destructor from closing the
// descriptor again.
void ChildProcess::closeInput() {
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
}

// False covers both a timeout and the end of the output; only the end sets outputFd_ to -1, and
// readLine() tells them apart by that.
bool ChildProcess::fill(std::chrono::milliseconds limit) {
    if (outputFd_ < 0)
        return false;
    pollfd ready{outputFd_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(std::max<long>(0, limit.count()))) <= 0)
        return false;
    char buffer[4096];
    ssize_t got = ::read(outputFd_, buffer, sizeof buffer);
    if (got <= 0) {
        ::close(outputFd_);
        outputFd_ = -1;
        return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// Buffered lines are looked for before the clock, so they are returned even with no time left.
// With "ab\ncd" pending, the call returns "ab" and keeps "cd"; a last piece without a newline is
// never returned but stands in output().
std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (true) {
        if (auto newline = pending_.find('\n'); newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || outputFd_ < 0)
            return std::nullopt;
        fill(left);
    }
}

// One deadline covers all the lines together. Lines passed on the way are used up, so a later call
// sees only what follows the match.
bool ChildProcess::readUntil(const std::string& part, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (auto line =
               readLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()))) {
        if (line->find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Polls every 20 ms, as waitpid has no time limit of its own.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (true) {
        int status = 0;
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            ended_ = true;
            // What it wrote last is still in the pipe.
            while (fill(std::chrono::milliseconds(0))) {
            }
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return std::nullopt;
        }
        if (Clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace tulvaro::test
