#pragma once

#include "runtime/base/ListenerList.h"
#include "runtime/net/HttpClient.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tulvaro {

// Tells whether a web address can be reached, by fetching it: any answer below status 400 that
// arrives within the time-out counts as available. Every start() is answered by exactly one
// status event, posted on the loop, unless stop() comes first; a start() while a probe runs
// joins that probe.
//
// Handler owners are held weakly, like every registration. While a probe runs, though, the probe
// (held by the client) keeps the monitor and the owners of its handlers alive, so that a page
// dropped mid-probe still hears the answer; the probe lets go of them when it ends, is stopped or
// the client goes.
class ReachabilityMonitor : public std::enable_shared_from_this<ReachabilityMonitor> {
public:
    using StatusHandler = std::function<void(bool available)>;

    static constexpr std::chrono::milliseconds defaultTimeout{10'000};

    // The client must outlive every start() and stop() of the monitor.
    static std::shared_ptr<ReachabilityMonitor> create(std::string address, HttpClient& client);
    ReachabilityMonitor(const ReachabilityMonitor&) = delete;
    ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

    const std::string& address() const { return address_; }
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // Registering (owner, name) again keeps the first handler; returns whether this one was added.
    bool addStatusHandler(const std::shared_ptr<void>& owner, std::string name, StatusHandler handler);
    void removeStatusHandler(const void* owner, std::string_view name);

    void start();
    // Ends the probe under way, if any, without a status event.
    void stop();
    bool probing() const { return probe_ != 0; }
    // The answer of the last probe; false before the first.
    bool available() const { return available_; }

private:
    // What an in-flight probe keeps alive besides the monitor.
    struct KeepAlive {
        std::vector<std::shared_ptr<void>> owners;
    };

    ReachabilityMonitor(std::string address, HttpClient& client)
        : address_(std::move(address)), client_(client) {}

    void answer(bool available);

    std::string address_;
    HttpClient& client_;
    std::chrono::milliseconds timeout_ = defaultTimeout;
    ListenerList<bool> handlers_;
    // The owners of the registrations in handlers_, which the list itself does not hand out.
    std::map<std::pair<const void*, std::string>, std::weak_ptr<void>> owners_;
    HttpClient::RequestId probe_ = 0;
    std::weak_ptr<KeepAlive> keepAlive_;
    bool available_ = false;
};

} // namespace tulvaro
