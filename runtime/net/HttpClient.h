#pragma once

#include "runtime/base/Bytes.h"
#include "runtime/base/Trace.h"
#include "runtime/loop/EventLoop.h"

#include <chrono>
#include <cstdint>
#include <curl/curl.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tulvaro {

// One GET as the caller wants it. The callbacks are held by the client while the request runs and
// released when it ends, so whatever they capture lives exactly that long.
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
    // Probes report through their own trace lines.
    bool trace = true;

    // total is 0 while the server gave no length.
    std::function<void(std::uint64_t loaded, std::uint64_t total)> onProgress;
    std::function<void(int status, Bytes body)> onComplete;
    std::function<void(const std::string& reason)> onFailure;
};

// HTTP and HTTPS GETs driven by libcurl's multi interface from the one event loop: curl's sockets
// and its timer are watched by the loop, and nothing here starts a thread or takes a lock. Curl's
// callbacks only record what arrives; every event for the caller is posted to the loop, so a
// caller's handler never runs inside curl and may cancel its own request or start new ones.
//
// A request ends in exactly one completion or one failure, unless it is cancelled (no event at
// all). An answer of status 400 or more is a failure ("status-404"), as are a refused or reset
// connection, a body shorter than its declared length, no byte received for the idle time-out,
// a redirect that leaves the request's redirect origin, and a body over either size limit: one
// body's, or that of all bodies under way at once.
class HttpClient {
public:
    using RequestId = std::uint64_t;

    static constexpr std::chrono::milliseconds defaultIdleTimeout{60'000};
    static constexpr std::uint64_t defaultMaxBodyBytes = kMaxMovieBytes;
    static constexpr std::uint64_t defaultMaxBufferedBytes = 2ull << 30;

    HttpClient(EventLoop& loop, const Trace& trace);
    // Cancels whatever still runs: no event of it is delivered afterwards.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Both apply to requests started afterwards.
    void setIdleTimeout(std::chrono::milliseconds timeout) { idleTimeout_ = timeout; }
    std::chrono::milliseconds idleTimeout() const { return idleTimeout_; }
    void setMaxBodyBytes(std::uint64_t bytes) { maxBodyBytes_ = bytes; }
    std::uint64_t maxBodyBytes() const { return maxBodyBytes_; }
    // The bound on the bodies of all requests under way together: a declared length counts from
    // its answer's headers on, a body without one as its bytes arrive, and a request gives its
    // share back when it ends or is cancelled. Applies from the next share taken.
    void setMaxBufferedBytes(std::uint64_t bytes) { maxBufferedBytes_ = bytes; }
    std::uint64_t maxBufferedBytes() const { return maxBufferedBytes_; }

    const Trace& trace() const { return trace_; }

    RequestId start(HttpRequestSpec spec);
    // Ends the request without any further event and releases its callbacks; an id that is not
    // (or no longer) under way is ignored.
    void cancel(RequestId id);
    // Requests whose last event has not been delivered yet.
    std::size_t activeCount() const { return transfers_.size(); }

private:
    struct Transfer;

    static int onCurlSocket(CURL* easy, curl_socket_t fd, int what, void* client, void* socketData);
    static int onCurlTimer(CURLM* multi, long timeoutMs, void* client);
    static std::size_t onCurlHeader(char* data, std::size_t size, std::size_t count, void* transfer);
    static std::size_t onCurlWrite(char* data, std::size_t size, std::size_t count, void* transfer);

    // Sets the part of the buffer bound that the transfer holds; false, changing nothing, when
    // growing it would pass the bound.
    bool resizeShare(Transfer& transfer, std::uint64_t bytes);
    void armCurlTimer(std::chrono::steady_clock::time_point due);
    void driveCurl(int fd, int events);
    void collectFinished();
    void armIdleTimer(Transfer& transfer, std::chrono::steady_clock::duration delay);
    void checkIdle(RequestId id);
    // Detaches the transfer from curl and queues its last event; the transfer stays listed until
    // that event is delivered, so cancelling in between still silences it.
    void finish(Transfer& transfer, std::optional<std::string> failure);
    void releaseCurl(Transfer& transfer);
    void scheduleProgress(Transfer& transfer);
    void deliverProgress(RequestId id);
    void deliverEnd(RequestId id);

    EventLoop& loop_;
    const Trace& trace_;
    CURLM* multi_ = nullptr;
    std::chrono::milliseconds idleTimeout_ = defaultIdleTimeout;
    std::uint64_t maxBodyBytes_ = defaultMaxBodyBytes;
    std::uint64_t maxBufferedBytes_ = defaultMaxBufferedBytes;
    // The sum of the shares of the transfers listed.
    std::uint64_t bufferedBytes_ = 0;
    std::map<RequestId, std::shared_ptr<Transfer>> transfers_;
    RequestId nextId_ = 1;
    std::set<int> watchedFds_;
    EventLoop::TimerId curlTimer_ = 0;
    // Posted tasks outlive the client in the loop's queue; they check this before touching it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace tulvaro
