/*
 * Registers the callback with the loop on construction and keeps the returned id, through which
 * the watch is later changed or ended.
 */
#include "runtime/loop/Notifier.h"

namespace tulvaro {

Notifier::Notifier(EventLoop& loop, int fd, bool read, bool write, Callback onReady)
    : loop_(loop), fd_(fd),
      id_(loop.addWatch(fd, read, write, std::make_shared<const Callback>(std::move(onReady)))) {}

Notifier::~Notifier() {
    loop_.removeWatch(id_);
}

void Notifier::setInterest(bool read, bool write) {
    loop_.setWatchInterest(id_, read, write);
}

} // namespace tulvaro
