#include "runtime/loop/EventLoop.h"

#include <algorithm>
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

EventLoop::Id EventLoop::addWatch(int fd, bool read, bool write,
                                  std::shared_ptr<const ReadyCallback> callback) {
    Id id = nextId_++;
    watches_.emplace(id, Watch{fd, read, write, std::move(callback)});
    return id;
}

void EventLoop::setWatchInterest(Id id, bool read, bool write) {
    if (auto it = watches_.find(id); it != watches_.end()) {
        it->second.read = read;
        it->second.write = write;
    }
}

void EventLoop::removeWatch(Id id) {
    watches_.erase(id);
}

EventLoop::Id EventLoop::addTimer(Clock::duration delay, std::shared_ptr<const Task> task) {
    Id id = nextId_++;
    timers_.emplace(id, PendingTimer{Clock::now() + delay, std::move(task)});
    return id;
}

void EventLoop::cancelTimer(Id id) {
    timers_.erase(id);
}

bool EventLoop::runDueTimers() {
    // Only the timers due when this pass began: a timer that a task adds already due waits for the
    // next pass, so a callback that keeps re-arming itself cannot hold the loop.
    auto now = Clock::now();
    std::vector<Id> due;
    for (const auto& [id, timer] : timers_) {
        if (timer.due <= now)
            due.push_back(id);
    }
    for (Id id : due) {
        // An earlier task may have cancelled it; it is taken out before it runs.
        auto it = timers_.find(id);
        if (it == timers_.end())
            continue;
        std::shared_ptr<const Task> task = std::move(it->second.task);
        timers_.erase(it);
        (*task)();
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
    std::vector<Id> ids;
    fds.reserve(watches_.size());
    ids.reserve(watches_.size());
    for (const auto& [id, watch] : watches_) {
        short events = 0;
        if (watch.read)
            events |= POLLIN;
        if (watch.write)
            events |= POLLOUT;
        if (events == 0)
            continue;
        fds.push_back(pollfd{watch.fd, events, 0});
        ids.push_back(id);
    }
    // Round up so that a timer due in under a millisecond is not spun on.
    auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    int ready = ::poll(fds.data(), fds.size(), static_cast<int>(waitMs));
    bool ran = false;
    if (ready > 0) {
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            // A callback may drop other watches; each one is looked up again before it is called.
            auto it = watches_.find(ids[i]);
            if (it == watches_.end())
                continue;
            std::shared_ptr<const ReadyCallback> callback = it->second.callback;
            bool readable = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            bool writable = (fds[i].revents & (POLLOUT | POLLERR)) != 0;
            (*callback)(readable, writable);
            ran = true;
        }
    }
    ran = runDueTimers() || ran;
    return ran;
}

} // namespace tulvaro
