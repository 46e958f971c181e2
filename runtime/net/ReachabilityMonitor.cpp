#include "runtime/net/ReachabilityMonitor.h"

#include "runtime/base/Trace.h"

namespace tulvaro {

std::shared_ptr<ReachabilityMonitor> ReachabilityMonitor::create(std::string address, HttpClient& client) {
    return std::shared_ptr<ReachabilityMonitor>(new ReachabilityMonitor(std::move(address), client));
}

void ReachabilityMonitor::start() {
    if (probing())
        return;
    HttpRequestSpec spec;
    spec.url = address_;
    spec.timeout = timeout_;
    spec.keepBody = false;
    spec.trace = false;
    // The callbacks are the probe's hold on the monitor and the owners of its handlers: the
    // client drops them when the probe ends, when it is cancelled and when the client itself goes.
    auto self = shared_from_this();
    auto held = handlers_.hold();
    spec.onComplete = [self, held](int, Bytes) { self->answer(true); };
    spec.onFailure = [self, held](const std::string&) { self->answer(false); };
    probe_ = client_.start(std::move(spec));
}

void ReachabilityMonitor::stop() {
    // Cancelling drops the probe's hold, which may be the last one on this monitor.
    auto self = shared_from_this();
    probe_.cancel();
}

void ReachabilityMonitor::answer(bool available) {
    // The probe has ended by now: a handler that starts the monitor again begins a new one.
    available_ = available;
    client_.trace().emit("probe " + address_ + (available ? " available" : " unavailable"));
    handlers_.dispatch(available);
}

} // namespace tulvaro
