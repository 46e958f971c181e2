#pragma once

#include "runtime/base/ListenerList.h"
#include "runtime/net/HttpClient.h"

#include <chrono>
#include <memory>
#include <string>

namespace tulvaro {

// Tells whether a web address can be reached, by fetching it: any answer below status 400 that
// arrives within the time-out counts as available. Every start() is answered by exactly one
// status event, posted on the loop, unless stop() comes first; a start() while a probe runs
// joins that probe.
//
// Handler owners are held weakly, like every registration. While a probe runs, though, the probe
// (held by the client) holds the monitor and its status handlers, those added meanwhile too, so
// that a page dropped mid-probe still hears the answer; the probe lets go of them when it ends,
// is stopped or the client goes.
class ReachabilityMonitor : public std::enable_shared_from_this<ReachabilityMonitor> {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{10'000};

    // The client must outlive every start() and stop() of the monitor.
    static std::shared_ptr<ReachabilityMonitor> create(std::string address, HttpClient& client);
    ReachabilityMonitor(const ReachabilityMonitor&) = delete;
    ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

    const std::string& address() const { return address_; }
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // The status event runs every handler registered when it comes, in the order of registration,
    // with the availability it reports.
    ListenerList<bool>& status() { return handlers_; }

    void start();
    // Ends the probe under way, if any, without a status event.
    void stop();
    bool probing() const { return probe_.active(); }
    // The answer of the last probe; false before the first.
    bool available() const { return available_; }

private:
    ReachabilityMonitor(std::string address, HttpClient& client)
        : address_(std::move(address)), client_(client) {}

    void answer(bool available);

    std::string address_;
    HttpClient& client_;
    std::chrono::milliseconds timeout_ = defaultTimeout;
    ListenerList<bool> handlers_;
    HttpRequest probe_;
    bool available_ = false;
};

} // namespace tulvaro
