/*
 * Keeps at most one timer armed in the loop, under an id that is new for each arming; 0 means
 * none.
 */
#include "runtime/loop/Timer.h"

namespace tulvaro {

Timer::Timer(EventLoop& loop, EventLoop::Task onTimeout)
    : loop_(loop), onTimeout_(std::make_shared<const EventLoop::Task>(std::move(onTimeout))) {}

Timer::~Timer() {
    stop();
}

void Timer::start(EventLoop::Clock::duration delay) {
    stop();
    id_ = loop_.addTimer(delay, onTimeout_);
}

void Timer::stop() {
    if (id_ != 0)
        loop_.cancelTimer(id_);
    id_ = 0;
}

bool Timer::active() const {
    // The id stays set after the task has run, so the loop is asked too.
    return id_ != 0 && loop_.timerPending(id_);
}

} // namespace tulvaro
