#include "runtime/net/ReachabilityMonitor.h"

#include "runtime/base/Trace.h"

namespace tulvaro {

std::shared_ptr<ReachabilityMonitor> ReachabilityMonitor::create(std::string address, HttpClient& client) {
    return std::shared_ptr<ReachabilityMonitor>(new ReachabilityMonitor(std::move(address), client));
}

bool ReachabilityMonitor::addStatusHandler(const std::shared_ptr<void>& owner, std::string name,
                                           StatusHandler handler) {
    std::pair<const void*, std::string> key{owner.get(), name};
    if (!handlers_.add(owner, std::move(name), std::move(handler)))
        return false;
    owners_[std::move(key)] = owner;
    if (auto keepAlive = keepAlive_.lock())
        keepAlive->owners.push_back(owner);
    return true;
}

void ReachabilityMonitor::removeStatusHandler(const void* owner, std::string_view name) {
    handlers_.remove(owner, name);
    owners_.erase({owner, std::string(name)});
}

void ReachabilityMonitor::start() {
    if (probe_ != 0)
        return;
    auto keepAlive = std::make_shared<KeepAlive>();
    std::erase_if(owners_, [&](const auto& entry) {
        auto owner = entry.second.lock();
        if (owner)
            keepAlive->owners.push_back(std::move(owner));
        return !owner;
    });
    keepAlive_ = keepAlive;

    HttpRequestSpec spec;
    spec.url = address_;
    spec.timeout = timeout_;
    spec.keepBody = false;
    spec.trace = false;
    // The callbacks are the probe's hold on the monitor and the owners: the client drops them
    // when the probe ends, when it is cancelled and when the client itself goes.
    auto self = shared_from_this();
    spec.onComplete = [self, keepAlive](int, Bytes) { self->answer(true); };
    spec.onFailure = [self, keepAlive](const std::string&) { self->answer(false); };
    probe_ = client_.start(std::move(spec));
}

void ReachabilityMonitor::stop() {
    if (probe_ == 0)
        return;
    HttpClient::RequestId probe = probe_;
    probe_ = 0;
    // Cancelling drops the probe's hold, which may be the last one on this monitor.
    auto self = shared_from_this();
    client_.cancel(probe);
}

void ReachabilityMonitor::answer(bool available) {
    // Cleared first: a handler that starts the monitor again begins a new probe.
    probe_ = 0;
    available_ = available;
    client_.trace().emit("probe " + address_ + (available ? " available" : " unavailable"));
    handlers_.dispatch(available);
}

} // namespace tulvaro
