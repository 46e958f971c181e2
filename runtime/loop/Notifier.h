#pragma once

#include "runtime/loop/EventLoop.h"

#include <functional>
#include <memory>

namespace tulvaro {

// A watch on one file descriptor for as long as the notifier lives: the loop calls onReady from
// its poll whenever the descriptor is ready for what the notifier waits for. Dropping the
// notifier, also from inside its own callback, ends the watch.
class Notifier {
public:
    using Callback = std::function<void(bool readable, bool writable)>;

    Notifier(EventLoop& loop, int fd, bool read, bool write, Callback onReady);
    ~Notifier();
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    int fd() const { return fd_; }
    // What the descriptor is watched for from now on; neither: nothing, until it is set again.
    void setInterest(bool read, bool write);

private:
    EventLoop& loop_;
    int fd_;
    EventLoop::Id id_;
};

} // namespace tulvaro
