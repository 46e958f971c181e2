#include "runtime/loop/EventLoop.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <vector>

namespace tulvaro {

void EventLoop::post(Task task) {
    posted_.push_back(std::move(task));
}

std::size_t EventLoop::deliverPosted() {
    std::size_t ran = 0;
    while (!posted_.empty()) {
        Task task = std::move(posted_.front());
        posted_.pop_front();
        task();
        ++ran;
    }
    return ran;
}

void EventLoop::watchFd(int fd, bool read, bool write, FdCallback callback) {
    watched_[fd] = Watch{read, write, std::move(callback)};
}

void EventLoop::unwatchFd(int fd) {
    watched_.erase(fd);
}

EventLoop::TimerId EventLoop::addTimer(Clock::duration delay, Task task) {
    TimerId id = nextTimer_++;
    timers_.emplace(id, Timer{Clock::now() + delay, std::move(task)});
    return id;
}

void EventLoop::cancelTimer(TimerId id) {
    timers_.erase(id);
}

bool EventLoop::runDueTimers() {
    // Only the timers due when this pass began: a timer that a task adds already due waits for the
    // next pass, so a callback that keeps re-arming itself cannot hold the loop.
    auto now = Clock::now();
    std::vector<TimerId> due;
    for (const auto& [id, timer] : timers_) {
        if (timer.due <= now)
            due.push_back(id);
    }
    for (TimerId id : due) {
        // An earlier task may have cancelled it; it is taken out before it runs.
        auto it = timers_.find(id);
        if (it == timers_.end())
            continue;
        Task task = std::move(it->second.task);
        timers_.erase(it);
        task();
    }
    return !due.empty();
}

bool EventLoop::pollOnce(Clock::duration maxWait) {
    auto wait = maxWait;
    auto now = Clock::now();
    for (const auto& [id, timer] : timers_)
        wait = std::min<Clock::duration>(wait,
                                         std::max<Clock::duration>(timer.due - now, Clock::duration::zero()));

    std::vector<pollfd> fds;
    fds.reserve(watched_.size());
    for (const auto& [fd, watch] : watched_) {
        short events = 0;
        if (watch.read)
            events |= POLLIN;
        if (watch.write)
            events |= POLLOUT;
        fds.push_back(pollfd{fd, events, 0});
    }
    // Round up so that a timer due in under a millisecond is not spun on.
    auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    int ready = ::poll(fds.data(), fds.size(), static_cast<int>(waitMs));
    bool ran = false;
    if (ready > 0) {
        for (const auto& p : fds) {
            if (p.revents == 0)
                continue;
            // A callback may unwatch other descriptors; look each one up again before calling it.
            auto it = watched_.find(p.fd);
            if (it == watched_.end())
                continue;
            FdCallback callback = it->second.callback;
            bool readable = (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            bool writable = (p.revents & (POLLOUT | POLLERR)) != 0;
            callback(p.fd, readable, writable);
            ran = true;
        }
    }
    ran = runDueTimers() || ran;
    return ran;
}

} // namespace tulvaro
