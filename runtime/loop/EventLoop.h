#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tulvaro {

// The runtime's one loop. Everything runs on the thread that owns it: watched descriptors and
// timers call back from pollOnce(), and events from outside the frame clock (loads, network,
// permission answers) are posted and run by deliverPosted() between ticks, in the order they were
// posted.
//
// Descriptors are watched through a Notifier and timers armed through a Timer: each is a handle
// that unwatches or cancels when it is dropped, so nothing the loop calls can outlive its owner.
// Both handles must go before the loop does.
class EventLoop {
public:
    using Clock = std::chrono::steady_clock;
    using Task = std::function<void()>;

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    void post(Task task);
    // The one call that other threads may make, while the loop lives: the task joins the posted
    // ones once the loop next polls, after every task posted from a thread before it.
    void postFromThread(Task task);
    bool hasPosted() const { return !posted_.empty(); }
    // Runs posted tasks until none is left, also those that the tasks post; returns how many ran.
    std::size_t deliverPosted();

    bool hasTimers() const { return !timers_.empty(); }

    // A turn is the loop's work between two of its waits, in which it can neither poll nor draw:
    // from the moment a poll returns to the start of the next one. turns() counts the polls.
    std::uint64_t turns() const { return turns_; }
    // Hears the length of every turn as it ends; none by default.
    using TurnObserver = std::function<void(Clock::duration turn)>;
    void setTurnObserver(TurnObserver observer) { turnObserver_ = std::move(observer); }

    // Waits for descriptor readiness or the next timer, at most maxWait (zero: do not block), and
    // runs the callbacks of what is ready. Returns true when any callback ran.
    bool pollOnce(Clock::duration maxWait);

private:
    friend class Notifier;
    friend class Timer;

    using Id = std::uint64_t;
    using ReadyCallback = std::function<void(bool readable, bool writable)>;

    struct Watch {
        int fd = -1;
        bool read = false;
        bool write = false;
        // Shared with the notifier, so that a callback that drops its own notifier keeps running.
        std::shared_ptr<const ReadyCallback> callback;
    };
    struct PendingTimer {
        Clock::time_point due;
        std::shared_ptr<const Task> task;
    };

    Id addWatch(int fd, bool read, bool write, std::shared_ptr<const ReadyCallback> callback);
    void setWatchInterest(Id id, bool read, bool write);
    void removeWatch(Id id);
    Id addTimer(Clock::duration delay, std::shared_ptr<const Task> task);
    void cancelTimer(Id id);
    bool timerPending(Id id) const { return timers_.contains(id); }

    bool runDueTimers();
    // Moves what other threads posted to the end of the posted tasks.
    void takeThreadPosts();

    std::deque<Task> posted_;
    // Posted from other threads, under threadMutex_; threadWake_ is the descriptor they wake the
    // poll with.
    std::mutex threadMutex_;
    std::vector<Task> threadPosted_;
    int threadWake_ = -1;
    std::map<Id, Watch> watches_;
    std::map<Id, PendingTimer> timers_;
    Id nextId_ = 1;
    std::uint64_t turns_ = 0;
    std::optional<Clock::time_point> turnStart_;
    TurnObserver turnObserver_;
};

} // namespace tulvaro
