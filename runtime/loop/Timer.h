#pragma once

#include "runtime/loop/EventLoop.h"

#include <memory>

namespace tulvaro {

// A one-shot timer of the loop for as long as it lives: start() arms it, or arms it afresh, and
// the loop runs onTimeout once from its poll when it is due. Stopping or dropping the timer, also
// from inside onTimeout, cancels what is armed.
class Timer {
public:
    Timer(EventLoop& loop, EventLoop::Task onTimeout);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start(EventLoop::Clock::duration delay);
    void stop();
    // Armed and not yet run.
    bool active() const;

private:
    EventLoop& loop_;
    // Shared with the loop while armed, so that a timer dropped by its own task finishes the task.
    std::shared_ptr<const EventLoop::Task> onTimeout_;
    EventLoop::Id id_ = 0;
};

} // namespace tulvaro
