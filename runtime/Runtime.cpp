/*
 * Keeps the process's single runtime reachable through a plain pointer, from construction until
 * its stage is gone, and drives the frame clock and the event loop on request.
 */
#include "runtime/Runtime.h"

#include "runtime/FrameClock.h"
#include "runtime/TouchInput.h"

#include <stdexcept>

namespace tulvaro {

namespace {
Runtime* running = nullptr;
}

Runtime::Runtime() : Runtime(Settings{}) {}

Runtime::Runtime(Settings settings) : settings_(settings) {
    if (running)
        throw std::logic_error("one runtime at a time");
    // Set before the stage is made, so current() already answers while the stage is constructed.
    running = this;
    TouchInput::reset();
    stage_ = DisplayObject::make<Stage>();
}

Runtime::~Runtime() {
    // The display goes first: its objects may still talk to the services below while they go.
    stage_->removeChildren();
    stage_.reset();
    running = nullptr;
}

Runtime& Runtime::current() {
    if (!running)
        throw std::logic_error("no runtime is running");
    return *running;
}

bool Runtime::exists() { return running != nullptr; }

void Runtime::tick() { FrameClock::tick(*stage_); }

// Polls before delivering, so work posted during the poll can go out in the same call.
void Runtime::pump(EventLoop::Clock::duration maxWait) {
    loop_.pollOnce(maxWait);
    loop_.deliverPosted();
}

bool Runtime::busy() const { return loop_.hasPosted(); }

} // namespace tulvaro
