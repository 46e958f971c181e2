#pragma once

#include "runtime/base/Bytes.h"
#include "runtime/base/Trace.h"
#include "runtime/loop/EventLoop.h"
#include "runtime/net/BodySink.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tulvaro {

// One GET as the caller wants it. The callbacks are held by the client while the request runs and
// released when it ends, so whatever they capture lives exactly that long: a request holds what it
// must deliver to.
struct HttpRequestSpec {
    std::string url;
    // An address whose scheme, host and port every redirect must keep, such as a content
    // server's base address: a redirect anywhere else fails the request ("redirect-off-base")
    // before it is followed. Empty: redirects may lead anywhere.
    std::string redirectOrigin;
    // Limit on the whole exchange; without one only the client's idle time-out applies.
    std::optional<std::chrono::milliseconds> timeout;
    // A probe wants the answer's status, not its body: it neither stores the bytes nor hits the
    // body size limit.
    bool keepBody = true;
    // Where the body goes as it arrives, in place of memory: the completion then carries no
    // bytes, and comes once the sink has finished with them.
    std::shared_ptr<BodySink> sink;
    // Probes report through their own trace lines.
    bool trace = true;

    // total is 0 while the server gave no length.
    std::function<void(std::uint64_t loaded, std::uint64_t total)> onProgress;
    std::function<void(int status, Bytes body)> onComplete;
    std::function<void(const std::string& reason)> onFailure;
};

class HttpEngine;
struct HttpTransfer;

// A request as the one who started it holds it. Dropping the handle, or cancel(), ends the
// request without any further event and releases its callbacks; a handle whose request has
// ended, or whose client is gone, does nothing. The handle does not keep the request alive: the
// client does, until its last event is delivered.
class HttpRequest {
public:
    HttpRequest() = default;
    ~HttpRequest() { cancel(); }
    HttpRequest(HttpRequest&& other) noexcept = default;
    // Cancels the request held before.
    HttpRequest& operator=(HttpRequest&& other) noexcept;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    void cancel();
    // Its last event has not been delivered yet.
    bool active() const;

private:
    friend class HttpEngine;
    explicit HttpRequest(std::weak_ptr<HttpTransfer> transfer) : transfer_(std::move(transfer)) {}

    std::weak_ptr<HttpTransfer> transfer_;
};

// HTTP and HTTPS GETs driven by libcurl's multi interface from the one event loop: curl's sockets
// and its timer are watched by the loop, and nothing here starts a thread or takes a lock. Curl's
// callbacks only record what arrives; every event for the caller is posted to the loop, so a
// caller's handler never runs inside curl and may cancel its own request, start new ones or drop
// the client.
//
// One turn of the loop reads at most receiveBytesPerTurn of all bodies together: a transfer past
// that share waits for a later turn, so that frames and events get in however fast the network
// is. A transfer whose sink is full waits for the sink's room callback.
//
// A request ends in exactly one completion or one failure, unless it is cancelled (no event at
// all). An answer of status 400 or more is a failure ("status-404"), as are a refused or reset
// connection, a body shorter than its declared length, no byte received for the idle time-out,
// a redirect that leaves the request's redirect origin, an option curl refuses, and a body over
// either size limit: one body's, or that of all bodies under way at once.
class HttpClient {
public:
    static constexpr std::chrono::milliseconds defaultIdleTimeout{60'000};
    static constexpr std::uint64_t defaultMaxBodyBytes = kMaxMovieBytes;
    static constexpr std::uint64_t defaultMaxBufferedBytes = 2ull << 30;
    static constexpr std::uint64_t receiveBytesPerTurn = 1u << 20;

    HttpClient(EventLoop& loop, const Trace& trace);
    // Cancels whatever still runs: no event of it is delivered afterwards.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // These apply to requests started afterwards.
    void setIdleTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds idleTimeout() const;
    void setMaxBodyBytes(std::uint64_t bytes);
    std::uint64_t maxBodyBytes() const;
    // The bound on the bodies of all requests under way together, in memory or going to their
    // sinks: a declared length counts from its answer's headers on, a body without one as its
    // bytes arrive, and a request gives its share back when it ends or is cancelled. Applies from
    // the next share taken.
    void setMaxBufferedBytes(std::uint64_t bytes);
    std::uint64_t maxBufferedBytes() const;

    const Trace& trace() const;
    EventLoop& loop();

    [[nodiscard]] HttpRequest start(HttpRequestSpec spec);
    // Requests whose last event has not been delivered yet.
    std::size_t activeCount() const;

private:
    std::unique_ptr<HttpEngine> engine_;
};

} // namespace tulvaro
