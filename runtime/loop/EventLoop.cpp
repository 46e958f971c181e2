#include "runtime/loop/EventLoop.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tulvaro {

EventLoop::EventLoop() : threadWake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // Without it no worker could report back, so no loop is made.
    if (threadWake_ < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

EventLoop::~EventLoop() {
    ::close(threadWake_);
}

void EventLoop::post(Task task) {
    posted_.push_back(std::move(task));
}

void EventLoop::postFromThread(Task task) {
    {
        std::lock_guard lock(threadMutex_);
        threadPosted_.push_back(std::move(task));
    }
    std::uint64_t one = 1;
    // Only a counter at its maximum refuses, and then the poll is woken already.
    [[maybe_unused]] ssize_t written = ::write(threadWake_, &one, sizeof one);
}

void EventLoop::takeThreadPosts() {
    std::uint64_t count = 0;
    if (::read(threadWake_, &count, sizeof count) != sizeof count)
        return;
    std::vector<Task> taken;
    {
        std::lock_guard lock(threadMutex_);
        taken.swap(threadPosted_);
    }
    for (Task& task : taken)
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
    fds.reserve(watches_.size() + 1);
    ids.reserve(watches_.size());
    // First, and never a watch of anyone's: what other threads posted.
    fds.push_back(pollfd{threadWake_, POLLIN, 0});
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
    if (turnStart_ && turnObserver_)
        turnObserver_(Clock::now() - *turnStart_);
    int ready = ::poll(fds.data(), fds.size(), static_cast<int>(waitMs));
    turnStart_ = Clock::now();
    ++turns_;
    bool ran = false;
    if (ready > 0) {
        if (fds[0].revents != 0) {
            takeThreadPosts();
            ran = true;
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            // A callback may drop other watches; each one is looked up again before it is called.
            auto it = watches_.find(ids[i - 1]);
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
