#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

namespace tulvaro {

// The runtime's one loop. Everything runs on the thread that owns it: watched sockets and timers
// call back from pollOnce(), and events from outside the frame clock (loads, network, permission
// answers) are posted and run by deliverPosted() between ticks, in the order they were posted.
class EventLoop {
public:
    using Clock = std::chrono::steady_clock;
    using Task = std::function<void()>;
    using FdCallback = std::function<void(int fd, bool readable, bool writable)>;
    using TimerId = std::uint64_t;

    EventLoop() = default;
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    void post(Task task);
    bool hasPosted() const { return !posted_.empty(); }
    // Runs posted tasks until none is left, also those that the tasks post; returns how many ran.
    std::size_t deliverPosted();

    // Watches fd for readiness; watching a watched fd again replaces its interest and callback.
    void watchFd(int fd, bool read, bool write, FdCallback callback);
    void unwatchFd(int fd);

    // One-shot timers; cancelling a timer that fired or never existed does nothing.
    TimerId addTimer(Clock::duration delay, Task task);
    void cancelTimer(TimerId id);
    bool hasTimers() const { return !timers_.empty(); }

    // Waits for socket readiness or the next timer, at most maxWait (zero: do not block), and runs
    // the callbacks of what is ready. Returns true when any callback ran.
    bool pollOnce(Clock::duration maxWait);

private:
    struct Watch {
        bool read = false;
        bool write = false;
        FdCallback callback;
    };
    struct Timer {
        Clock::time_point due;
        Task task;
    };

    bool runDueTimers();

    std::deque<Task> posted_;
    std::map<int, Watch> watched_;
    std::map<TimerId, Timer> timers_;
    TimerId nextTimer_ = 1;
};

} // namespace tulvaro
