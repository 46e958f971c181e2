#include "runtime/net/HttpClient.h"

#include "runtime/base/Trace.h"
#include "runtime/loop/Notifier.h"
#include "runtime/loop/Timer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <curl/curl.h>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tulvaro {

namespace {

using Clock = std::chrono::steady_clock;

// The most curl hands over in one write callback, which a sink must be able to take. Small, so that
// a transfer paused at the end of its turn's share leaves curl little to keep meanwhile.
constexpr long receiveBufferBytes = 32 * 1024;
constexpr long maxRedirects = 10;

void initCurlOnce() {
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)initialised;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The part of an address that a request's redirects must keep: scheme, host and port, the port
// filled in from the scheme when the address gives none.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
};

// The origin of address, resolved against base first when address is relative; nothing when
// curl cannot read either. Curl's own URL parser, so that the address checked is the one curl
// goes on to fetch.
std::optional<Origin> originOf(const char* address, const char* base = nullptr) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url || (base != nullptr && curl_url_set(url.get(), CURLUPART_URL, base, 0) != CURLUE_OK) ||
        curl_url_set(url.get(), CURLUPART_URL, address, CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
        return std::nullopt;
    auto part = [&url](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* value = nullptr;
        if (curl_url_get(url.get(), which, &value, flags) != CURLUE_OK)
            return std::nullopt;
        std::string text = value;
        curl_free(value);
        return text;
    };
    auto scheme = part(CURLUPART_SCHEME, 0);
    auto host = part(CURLUPART_HOST, 0);
    auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port)
        return std::nullopt;
    return Origin{std::move(*scheme), std::move(*host), std::move(*port)};
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

// Whether a redirect from currentUrl to location keeps the scheme, host and port of
// allowedOrigin. An address that cannot be read keeps nothing.
bool staysWithin(const std::string& allowedOrigin, const char* currentUrl, const std::string& location) {
    auto allowed = originOf(allowedOrigin.c_str());
    auto target = originOf(location.c_str(), currentUrl);
    return allowed && target && equalNoCase(allowed->scheme, target->scheme) &&
           equalNoCase(allowed->host, target->host) && allowed->port == target->port;
}

// Redirects that curl follows by itself; their answers are not the one the caller gets.
bool isFollowedRedirect(int status) {
    return status == 300 || status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string reasonFor(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return "connection-refused";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "unknown-host";
    case CURLE_OPERATION_TIMEDOUT:
        return "timeout";
    case CURLE_PARTIAL_FILE:
        return "short-body";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return "reset";
    case CURLE_GOT_NOTHING:
        return "empty-reply";
    case CURLE_TOO_MANY_REDIRECTS:
        return "too-many-redirects";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "bad-url";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return "tls";
    default:
        return "curl-" + std::to_string(static_cast<int>(code));
    }
}

} // namespace

// The client's working part, behind HttpClient so that curl stays in this file.
class HttpEngine {
public:
    HttpEngine(EventLoop& loop, const Trace& trace);
    ~HttpEngine();
    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

    HttpRequest start(HttpRequestSpec spec);
    // Silences the transfer at once; its callbacks go with the last hold on it.
    void cancel(HttpTransfer& transfer) { unlist(transfer); }
    std::size_t activeCount() const { return transfers_.size(); }

    EventLoop& loop() { return loop_; }
    const Trace& trace() const { return trace_; }

    std::chrono::milliseconds idleTimeout = HttpClient::defaultIdleTimeout;
    std::uint64_t maxBodyBytes = HttpClient::defaultMaxBodyBytes;
    std::uint64_t maxBufferedBytes = HttpClient::defaultMaxBufferedBytes;

private:
    friend struct HttpTransfer;

    static int onCurlSocket(CURL* easy, curl_socket_t fd, int what, void* engine, void* socketData);
    static int onCurlTimer(CURLM* multi, long timeoutMs, void* engine);
    static std::size_t onCurlHeader(char* data, std::size_t size, std::size_t count, void* transfer);
    static std::size_t onCurlWrite(char* data, std::size_t size, std::size_t count, void* transfer);

    // Every option of the transfer's easy handle; the first that curl refuses is returned.
    CURLcode configure(HttpTransfer& transfer);
    // Sets the part of the buffer bound that the transfer holds; false, changing nothing, when
    // growing it would pass the bound.
    bool resizeShare(HttpTransfer& transfer, std::uint64_t bytes);
    void driveCurl(curl_socket_t fd, int events);
    void collectFinished();
    void checkIdle(HttpTransfer& transfer);
    // Detaches the transfer from curl and queues its last event; the transfer stays listed until
    // that event is delivered, so cancelling in between still silences it.
    void finish(HttpTransfer& transfer, std::optional<std::string> failure);
    void releaseCurl(HttpTransfer& transfer);
    // Takes the transfer off the list: no event of it is delivered from now on, and its share of
    // the buffer bound is back.
    void unlist(HttpTransfer& transfer);
    void scheduleProgress(HttpTransfer& transfer);
    void deliverProgress(const std::shared_ptr<HttpTransfer>& transfer);
    void deliverEnd(const std::shared_ptr<HttpTransfer>& transfer);
    // Whether this turn's share of bytes is read; a new turn starts the count afresh.
    bool turnShareSpent();
    // Lets a transfer that waited go on receiving.
    void resume(HttpTransfer& transfer);
    void resumeAfterTurn();

    EventLoop& loop_;
    const Trace& trace_;
    // Null when curl could not be set up: every request then fails.
    CURLM* multi_ = nullptr;
    // The sum of the shares of the transfers listed.
    std::uint64_t bufferedBytes_ = 0;
    std::map<std::uint64_t, std::shared_ptr<HttpTransfer>> transfers_;
    std::uint64_t nextId_ = 1;
    std::map<curl_socket_t, std::unique_ptr<Notifier>> sockets_;
    Timer curlTimer_;
    std::uint64_t shareTurn_ = 0;
    std::uint64_t turnBytes_ = 0;
    // Resumes, in a later turn, the transfers that waited for one.
    Timer turnTimer_;
};

// One request from its start until its last event is delivered or it is cancelled. Its engine
// owns it; posted events and the request's handle refer to it weakly.
struct HttpTransfer : std::enable_shared_from_this<HttpTransfer> {
    HttpTransfer(HttpEngine& owner, std::uint64_t number, HttpRequestSpec request)
        : engine(&owner), id(number), spec(std::move(request)), maxBodyBytes(owner.maxBodyBytes),
          idleTimeout(owner.idleTimeout), lastActivity(Clock::now()),
          idleTimer(owner.loop(), [this] { engine->checkIdle(*this); }) {}

    HttpEngine* engine;
    std::uint64_t id;
    HttpRequestSpec spec;
    // While listed, the engine is there and the transfer's events are delivered.
    bool listed = true;
    CURL* easy = nullptr;
    bool attached = false;
    // Paused by us: until a later turn, or until the sink has room again.
    bool waitingForTurn = false;
    bool waitingForRoom = false;
    // The sink has finished with the whole body.
    bool sinkDone = false;
    // Whether the body is kept, in memory or in the sink, and so counts against the size limits.
    bool storesBody() const { return spec.keepBody || spec.sink; }
    std::uint64_t maxBodyBytes;
    std::chrono::milliseconds idleTimeout;

    // The answer being read; a followed redirect starts these afresh.
    int status = 0;
    std::optional<std::uint64_t> contentLength;
    bool chunked = false;
    std::optional<std::string> location;

    // The answer the caller gets.
    std::optional<std::uint64_t> declaredLength;
    Bytes body;
    std::uint64_t loaded = 0;
    // What the body counts against the engine's bound on all bodies under way.
    std::uint64_t bufferShare = 0;

    Clock::time_point lastActivity;
    Timer idleTimer;
    // Set by our own curl callbacks when they stop the transfer, so its end reports why.
    std::optional<std::string> abortReason;

    bool progressPending = false;
    bool progressReported = false;
    std::uint64_t reportedLoaded = 0;
    std::uint64_t reportedTotal = 0;

    bool finished = false;
    std::optional<std::string> failure;
};

HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
    if (this != &other) {
        cancel();
        transfer_ = std::move(other.transfer_);
    }
    return *this;
}

void HttpRequest::cancel() {
    std::shared_ptr<HttpTransfer> transfer = transfer_.lock();
    transfer_.reset();
    if (transfer && transfer->listed)
        transfer->engine->cancel(*transfer);
    // The callbacks go last, with `transfer`, once the engine is in order: what they hold may
    // call back into it.
}

bool HttpRequest::active() const {
    std::shared_ptr<HttpTransfer> transfer = transfer_.lock();
    return transfer && transfer->listed;
}

HttpEngine::HttpEngine(EventLoop& loop, const Trace& trace)
    : loop_(loop), trace_(trace), curlTimer_(loop, [this] { driveCurl(CURL_SOCKET_TIMEOUT, 0); }),
      turnTimer_(loop, [this] { resumeAfterTurn(); }) {
    initCurlOnce();
    multi_ = curl_multi_init();
    if (multi_ == nullptr)
        return;
    if (curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &HttpEngine::onCurlSocket) != CURLM_OK ||
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this) != CURLM_OK ||
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &HttpEngine::onCurlTimer) != CURLM_OK ||
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this) != CURLM_OK) {
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
    }
}

HttpEngine::~HttpEngine() {
    // Taken out first: what the callbacks hold may cancel other requests as it goes.
    auto transfers = std::move(transfers_);
    transfers_.clear();
    for (auto& [id, transfer] : transfers) {
        releaseCurl(*transfer);
        transfer->listed = false;
        if (transfer->spec.sink && !transfer->sinkDone)
            transfer->spec.sink->abandon();
    }
    transfers.clear();
    // Closing cached connections calls back into onCurlSocket, which still finds everything here.
    if (multi_ != nullptr)
        curl_multi_cleanup(multi_);
}

HttpRequest HttpEngine::start(HttpRequestSpec spec) {
    auto transfer = std::make_shared<HttpTransfer>(*this, nextId_++, std::move(spec));
    transfers_.emplace(transfer->id, transfer);
    HttpRequest handle(transfer);
    if (transfer->spec.trace)
        trace_.emit("http GET " + transfer->spec.url);

    transfer->easy = multi_ != nullptr ? curl_easy_init() : nullptr;
    if (transfer->easy == nullptr) {
        finish(*transfer, "no-handle");
        return handle;
    }
    // A transfer that curl will not set up as asked does not run half-configured.
    if (CURLcode refused = configure(*transfer); refused != CURLE_OK) {
        finish(*transfer, reasonFor(refused));
        return handle;
    }
    if (transfer->spec.sink) {
        transfer->spec.sink->setRoomCallback([weak = transfer->weak_from_this()] {
            if (auto waiting = weak.lock(); waiting && waiting->listed)
                waiting->engine->resume(*waiting);
        });
    }
    transfer->idleTimer.start(transfer->idleTimeout);
    // Adding only sets curl's timer; the transfer begins when the loop next polls, so start()
    // never calls back into the caller.
    if (curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
        finish(*transfer, "no-handle");
        return handle;
    }
    transfer->attached = true;
    return handle;
}

CURLcode HttpEngine::configure(HttpTransfer& transfer) {
    CURL* easy = transfer.easy;
    CURLcode refused = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (refused == CURLE_OK)
            refused = curl_easy_setopt(easy, option, value);
    };
    set(CURLOPT_URL, transfer.spec.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, maxRedirects);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_BUFFERSIZE, receiveBufferBytes);
    set(CURLOPT_HEADERFUNCTION, &HttpEngine::onCurlHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    set(CURLOPT_WRITEFUNCTION, &HttpEngine::onCurlWrite);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    if (transfer.spec.timeout)
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(transfer.spec.timeout->count()));
    return refused;
}

int HttpEngine::onCurlSocket(CURL*, curl_socket_t fd, int what, void* engine, void*) {
    auto& self = *static_cast<HttpEngine*>(engine);
    if (what == CURL_POLL_REMOVE) {
        self.sockets_.erase(fd);
        return 0;
    }
    bool read = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    bool write = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (auto it = self.sockets_.find(fd); it != self.sockets_.end()) {
        it->second->setInterest(read, write);
        return 0;
    }
    self.sockets_.emplace(
        fd,
        std::make_unique<Notifier>(self.loop_, fd, read, write, [&self, fd](bool readable, bool writable) {
            self.driveCurl(fd, (readable ? CURL_CSELECT_IN : 0) | (writable ? CURL_CSELECT_OUT : 0));
        }));
    return 0;
}

int HttpEngine::onCurlTimer(CURLM*, long timeoutMs, void* engine) {
    auto& self = *static_cast<HttpEngine*>(engine);
    // Curl asks to run again "now" whenever it stops reading with data still waiting; the loop
    // runs such a timer on its next pass, so a fast download still lets frames and events in.
    if (timeoutMs < 0)
        self.curlTimer_.stop();
    else
        self.curlTimer_.start(std::chrono::milliseconds(timeoutMs));
    return 0;
}

std::size_t HttpEngine::onCurlHeader(char* data, std::size_t size, std::size_t count, void* userData) {
    auto& transfer = *static_cast<HttpTransfer*>(userData);
    std::size_t bytes = size * count;
    transfer.lastActivity = Clock::now();
    std::string_view line(data, bytes);

    if (startsWithNoCase(line, "HTTP/")) {
        transfer.status = 0;
        transfer.contentLength.reset();
        transfer.chunked = false;
        transfer.location.reset();
        auto space = line.find(' ');
        if (space != std::string_view::npos) {
            auto code = trim(line.substr(space + 1)).substr(0, 3);
            std::from_chars(code.data(), code.data() + code.size(), transfer.status);
        }
        return bytes;
    }
    if (startsWithNoCase(line, "content-length:")) {
        auto value = trim(line.substr(15));
        std::uint64_t length = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (error == std::errc() && end == value.data() + value.size())
            transfer.contentLength = length;
        return bytes;
    }
    if (startsWithNoCase(line, "transfer-encoding:")) {
        transfer.chunked = trim(line.substr(18)).find("chunked") != std::string_view::npos;
        return bytes;
    }
    if (startsWithNoCase(line, "location:")) {
        transfer.location = std::string(trim(line.substr(9)));
        return bytes;
    }
    if (!trim(line).empty())
        return bytes;

    // End of one answer's headers.
    if (transfer.status < 200)
        return bytes;
    if (isFollowedRedirect(transfer.status) && transfer.location) {
        if (transfer.spec.redirectOrigin.empty())
            return bytes;
        // Refused here, before curl follows it; an address curl cannot tell is no address within.
        char* currentUrl = nullptr;
        if (curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &currentUrl) == CURLE_OK &&
            currentUrl != nullptr &&
            staysWithin(transfer.spec.redirectOrigin, currentUrl, *transfer.location))
            return bytes;
        transfer.abortReason = "redirect-off-base";
        return 0;
    }
    if (transfer.status >= 400) {
        transfer.abortReason = "status-" + std::to_string(transfer.status);
        return 0;
    }
    HttpEngine& engine = *transfer.engine;
    // Curl passes on the body of the final answer only, so the body starts here once.
    transfer.declaredLength = transfer.chunked ? std::nullopt : transfer.contentLength;
    if (transfer.storesBody() && transfer.declaredLength) {
        if (*transfer.declaredLength > transfer.maxBodyBytes ||
            !engine.resizeShare(transfer, *transfer.declaredLength)) {
            transfer.abortReason = "too-large";
            return 0;
        }
        // One buffer of the final size: a known length never pays for growth copies.
        if (!transfer.spec.sink)
            transfer.body.reserve(*transfer.declaredLength);
    }
    return bytes;
}

std::size_t HttpEngine::onCurlWrite(char* data, std::size_t size, std::size_t count, void* userData) {
    auto& transfer = *static_cast<HttpTransfer*>(userData);
    HttpEngine& engine = *transfer.engine;
    std::size_t bytes = size * count;
    std::span<const std::uint8_t> chunk(reinterpret_cast<const std::uint8_t*>(data), bytes);
    transfer.lastActivity = Clock::now();
    if (transfer.storesBody()) {
        std::uint64_t needed = transfer.loaded + bytes;
        if (needed > transfer.maxBodyBytes ||
            (needed > transfer.bufferShare && !engine.resizeShare(transfer, needed))) {
            transfer.abortReason = "too-large";
            return 0;
        }
    }
    // Paused, curl keeps these bytes and hands them over again once the transfer is resumed.
    if (engine.turnShareSpent()) {
        transfer.waitingForTurn = true;
        if (!engine.turnTimer_.active())
            engine.turnTimer_.start(Clock::duration::zero());
        return CURL_WRITEFUNC_PAUSE;
    }
    if (transfer.spec.sink) {
        if (!transfer.spec.sink->write(chunk)) {
            transfer.waitingForRoom = true;
            return CURL_WRITEFUNC_PAUSE;
        }
    } else if (transfer.spec.keepBody) {
        transfer.body.insert(transfer.body.end(), chunk.begin(), chunk.end());
    }
    engine.turnBytes_ += bytes;
    transfer.loaded += bytes;
    engine.scheduleProgress(transfer);
    return bytes;
}

bool HttpEngine::turnShareSpent() {
    if (loop_.turns() != shareTurn_) {
        shareTurn_ = loop_.turns();
        turnBytes_ = 0;
    }
    return turnBytes_ >= HttpClient::receiveBytesPerTurn;
}

void HttpEngine::resumeAfterTurn() {
    // Armed in the turn whose share is spent, the timer may come up in that same turn.
    if (loop_.turns() == shareTurn_ && turnBytes_ >= HttpClient::receiveBytesPerTurn) {
        turnTimer_.start(Clock::duration::zero());
        return;
    }
    std::vector<std::shared_ptr<HttpTransfer>> waiting;
    for (auto& [id, transfer] : transfers_) {
        if (transfer->waitingForTurn)
            waiting.push_back(transfer);
    }
    for (auto& transfer : waiting) {
        if (transfer->listed)
            resume(*transfer);
    }
}

void HttpEngine::resume(HttpTransfer& transfer) {
    transfer.waitingForTurn = false;
    transfer.waitingForRoom = false;
    if (transfer.easy == nullptr)
        return;
    // A transfer that waited on us was not idle meanwhile.
    transfer.lastActivity = Clock::now();
    // Curl may hand over the bytes it kept at once, from inside this call; the write callback
    // pauses the transfer again where it must.
    if (CURLcode resumed = curl_easy_pause(transfer.easy, CURLPAUSE_CONT); resumed != CURLE_OK)
        finish(transfer, reasonFor(resumed));
}

bool HttpEngine::resizeShare(HttpTransfer& transfer, std::uint64_t bytes) {
    std::uint64_t others = bufferedBytes_ - transfer.bufferShare;
    bool growing = bytes > transfer.bufferShare;
    if (growing && (others > maxBufferedBytes || bytes > maxBufferedBytes - others))
        return false;
    bufferedBytes_ = others + bytes;
    transfer.bufferShare = bytes;
    return true;
}

void HttpEngine::scheduleProgress(HttpTransfer& transfer) {
    if (!transfer.spec.onProgress || transfer.progressPending)
        return;
    // One queued event per request at most; it reads the counters when it runs, so a fast
    // download does not flood the queue with stale numbers.
    transfer.progressPending = true;
    loop_.post([weak = transfer.weak_from_this()] {
        if (auto transfer = weak.lock(); transfer && transfer->listed)
            transfer->engine->deliverProgress(transfer);
    });
}

void HttpEngine::driveCurl(curl_socket_t fd, int events) {
    int running = 0;
    CURLMcode code = curl_multi_socket_action(multi_, fd, events, &running);
    // A socket that curl closed meanwhile is nothing to act on; anything else leaves curl in a
    // state no transfer can be trusted to finish from.
    if (code != CURLM_OK && code != CURLM_BAD_SOCKET) {
        std::string reason = "curl-multi-" + std::to_string(static_cast<int>(code));
        for (auto& [id, transfer] : transfers_) {
            if (!transfer->finished)
                finish(*transfer, reason);
        }
    }
    collectFinished();
}

void HttpEngine::collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        auto it = std::find_if(transfers_.begin(), transfers_.end(),
                               [&](const auto& entry) { return entry.second->easy == message->easy_handle; });
        if (it == transfers_.end())
            continue;
        HttpTransfer& transfer = *it->second;
        CURLcode result = message->data.result;
        std::optional<std::string> failure;
        if (transfer.abortReason)
            failure = transfer.abortReason;
        else if (result != CURLE_OK)
            failure = reasonFor(result);
        if (failure || !transfer.spec.sink) {
            finish(transfer, std::move(failure));
            continue;
        }
        // The whole body has arrived; it ends once the sink is done with it.
        releaseCurl(transfer);
        transfer.finished = true;
        transfer.spec.sink->finish([weak = transfer.weak_from_this()] {
            if (auto done = weak.lock(); done && done->listed) {
                done->sinkDone = true;
                done->engine->finish(*done, std::nullopt);
            }
        });
    }
}

void HttpEngine::checkIdle(HttpTransfer& transfer) {
    if (transfer.finished)
        return;
    if (transfer.waitingForTurn || transfer.waitingForRoom)
        transfer.lastActivity = Clock::now();
    auto quiet = Clock::now() - transfer.lastActivity;
    if (quiet >= transfer.idleTimeout)
        finish(transfer, "timeout");
    else
        transfer.idleTimer.start(transfer.idleTimeout - quiet);
}

void HttpEngine::finish(HttpTransfer& transfer, std::optional<std::string> failure) {
    releaseCurl(transfer);
    if (failure && transfer.spec.sink && !transfer.sinkDone)
        transfer.spec.sink->abandon();
    transfer.finished = true;
    transfer.failure = std::move(failure);
    loop_.post([weak = transfer.weak_from_this()] {
        if (auto transfer = weak.lock(); transfer && transfer->listed)
            transfer->engine->deliverEnd(transfer);
    });
}

void HttpEngine::releaseCurl(HttpTransfer& transfer) {
    if (transfer.easy != nullptr) {
        // Removing a handle only fails for one the multi handle does not hold; either way it is
        // cleaned up.
        if (transfer.attached)
            (void)curl_multi_remove_handle(multi_, transfer.easy);
        curl_easy_cleanup(transfer.easy);
        transfer.easy = nullptr;
        transfer.attached = false;
    }
    transfer.idleTimer.stop();
}

void HttpEngine::unlist(HttpTransfer& transfer) {
    releaseCurl(transfer);
    transfer.listed = false;
    // Cancelled before its sink was done: nothing of it is kept.
    if (transfer.spec.sink && !transfer.sinkDone)
        transfer.spec.sink->abandon();
    bufferedBytes_ -= transfer.bufferShare;
    transfer.bufferShare = 0;
    transfers_.erase(transfer.id);
}

void HttpEngine::deliverProgress(const std::shared_ptr<HttpTransfer>& transfer) {
    transfer->progressPending = false;
    transfer->progressReported = true;
    transfer->reportedLoaded = transfer->loaded;
    transfer->reportedTotal = transfer->declaredLength.value_or(0);
    transfer->spec.onProgress(transfer->reportedLoaded, transfer->reportedTotal);
}

void HttpEngine::deliverEnd(const std::shared_ptr<HttpTransfer>& transfer) {
    const std::string& url = transfer->spec.url;
    if (transfer->failure) {
        unlist(*transfer);
        if (transfer->spec.trace)
            trace_.emit("http failed " + url + " " + *transfer->failure);
        if (transfer->spec.onFailure)
            transfer->spec.onFailure(*transfer->failure);
        return;
    }

    // The last progress before completion reports the final size as the total, also when the
    // server never gave one, so a percentage shown from it ends at 100.
    std::uint64_t total = transfer->declaredLength.value_or(transfer->loaded);
    bool reportedFinal = transfer->progressReported && transfer->reportedLoaded == transfer->loaded &&
                         transfer->reportedTotal == total;
    if (transfer->spec.onProgress && !reportedFinal) {
        transfer->progressReported = true;
        transfer->reportedLoaded = transfer->loaded;
        transfer->reportedTotal = total;
        transfer->spec.onProgress(transfer->loaded, total);
        // The handler may have cancelled this request or dropped the client.
        if (!transfer->listed)
            return;
    }
    unlist(*transfer);
    if (transfer->spec.trace)
        trace_.emit("http done " + url + " " + std::to_string(transfer->status) + " " +
                    std::to_string(transfer->loaded));
    if (transfer->spec.onComplete)
        transfer->spec.onComplete(transfer->status, std::move(transfer->body));
}

HttpClient::HttpClient(EventLoop& loop, const Trace& trace)
    : engine_(std::make_unique<HttpEngine>(loop, trace)) {}

HttpClient::~HttpClient() = default;

void HttpClient::setIdleTimeout(std::chrono::milliseconds timeout) {
    engine_->idleTimeout = timeout;
}

std::chrono::milliseconds HttpClient::idleTimeout() const {
    return engine_->idleTimeout;
}

void HttpClient::setMaxBodyBytes(std::uint64_t bytes) {
    engine_->maxBodyBytes = bytes;
}

std::uint64_t HttpClient::maxBodyBytes() const {
    return engine_->maxBodyBytes;
}

void HttpClient::setMaxBufferedBytes(std::uint64_t bytes) {
    engine_->maxBufferedBytes = bytes;
}

std::uint64_t HttpClient::maxBufferedBytes() const {
    return engine_->maxBufferedBytes;
}

const Trace& HttpClient::trace() const {
    return engine_->trace();
}

EventLoop& HttpClient::loop() {
    return engine_->loop();
}

HttpRequest HttpClient::start(HttpRequestSpec spec) {
    return engine_->start(std::move(spec));
}

std::size_t HttpClient::activeCount() const {
    return engine_->activeCount();
}

} // namespace tulvaro
