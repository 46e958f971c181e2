#include "runtime/net/HttpClient.h"

#include "runtime/base/Trace.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tulvaro {

namespace {

using Clock = std::chrono::steady_clock;

// Curl reads up to a hundred buffers before it hands the loop back: 128 KiB reads keep a fast
// download quick while one step of it stays within about a frame.
constexpr long receiveBufferBytes = 128 * 1024;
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

struct HttpClient::Transfer {
    ~Transfer() { client->bufferedBytes_ -= bufferShare; }

    HttpClient* client = nullptr;
    RequestId id = 0;
    HttpRequestSpec spec;
    CURL* easy = nullptr;
    std::uint64_t maxBodyBytes = 0;
    std::chrono::milliseconds idleTimeout{0};

    // The answer being read; a followed redirect starts these afresh.
    int status = 0;
    std::optional<std::uint64_t> contentLength;
    bool chunked = false;
    std::optional<std::string> location;

    // The answer the caller gets.
    std::optional<std::uint64_t> declaredLength;
    Bytes body;
    std::uint64_t loaded = 0;
    // What the body counts against the client's bound on all bodies under way.
    std::uint64_t bufferShare = 0;

    Clock::time_point lastActivity;
    EventLoop::TimerId idleTimer = 0;
    // Set by our own curl callbacks when they stop the transfer, so its end reports why.
    std::optional<std::string> abortReason;

    bool progressPending = false;
    bool progressReported = false;
    std::uint64_t reportedLoaded = 0;
    std::uint64_t reportedTotal = 0;

    bool finished = false;
    std::optional<std::string> failure;
};

HttpClient::HttpClient(EventLoop& loop, const Trace& trace) : loop_(loop), trace_(trace) {
    initCurlOnce();
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &HttpClient::onCurlSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &HttpClient::onCurlTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

HttpClient::~HttpClient() {
    // Taken out first: what the callbacks hold may cancel other requests as it goes.
    auto transfers = std::move(transfers_);
    transfers_.clear();
    for (auto& [id, transfer] : transfers)
        releaseCurl(*transfer);
    transfers.clear();
    // Closing cached connections calls back into onCurlSocket, which still finds everything here.
    curl_multi_cleanup(multi_);
    for (int fd : watchedFds_)
        loop_.unwatchFd(fd);
    if (curlTimer_ != 0)
        loop_.cancelTimer(curlTimer_);
}

HttpClient::RequestId HttpClient::start(HttpRequestSpec spec) {
    auto transfer = std::make_shared<Transfer>();
    transfer->client = this;
    transfer->id = nextId_++;
    transfer->spec = std::move(spec);
    transfer->maxBodyBytes = maxBodyBytes_;
    transfer->idleTimeout = idleTimeout_;
    transfer->lastActivity = Clock::now();
    transfers_.emplace(transfer->id, transfer);
    if (transfer->spec.trace)
        trace_.emit("http GET " + transfer->spec.url);

    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        finish(*transfer, "no-handle");
        return transfer->id;
    }
    transfer->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, transfer->spec.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, receiveBufferBytes);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpClient::onCurlHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpClient::onCurlWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    if (transfer->spec.timeout)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(transfer->spec.timeout->count()));

    armIdleTimer(*transfer, transfer->idleTimeout);
    // Adding only sets curl's timer; the transfer begins when the loop next polls, so start()
    // never calls back into the caller.
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        transfer->easy = nullptr;
        finish(*transfer, "no-handle");
    }
    return transfer->id;
}

void HttpClient::cancel(RequestId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end())
        return;
    std::shared_ptr<Transfer> transfer = std::move(it->second);
    transfers_.erase(it);
    releaseCurl(*transfer);
    // The callbacks go last, once the client is in order: what they hold may call back into it.
    transfer.reset();
}

int HttpClient::onCurlSocket(CURL*, curl_socket_t fd, int what, void* client, void*) {
    auto* self = static_cast<HttpClient*>(client);
    if (what == CURL_POLL_REMOVE) {
        self->loop_.unwatchFd(fd);
        self->watchedFds_.erase(fd);
        return 0;
    }
    bool read = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    bool write = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    self->loop_.watchFd(fd, read, write, [self](int readyFd, bool readable, bool writable) {
        self->driveCurl(readyFd, (readable ? CURL_CSELECT_IN : 0) | (writable ? CURL_CSELECT_OUT : 0));
    });
    self->watchedFds_.insert(fd);
    return 0;
}

int HttpClient::onCurlTimer(CURLM*, long timeoutMs, void* client) {
    auto* self = static_cast<HttpClient*>(client);
    if (self->curlTimer_ != 0) {
        self->loop_.cancelTimer(self->curlTimer_);
        self->curlTimer_ = 0;
    }
    // Curl asks to run again "now" whenever it stops reading with data still waiting; the loop
    // runs such a timer on its next pass, so a fast download still lets frames and events in.
    if (timeoutMs >= 0)
        self->armCurlTimer(Clock::now() + std::chrono::milliseconds(timeoutMs));
    return 0;
}

void HttpClient::armCurlTimer(Clock::time_point due) {
    curlTimer_ =
        loop_.addTimer(std::max<Clock::duration>(due - Clock::now(), Clock::duration::zero()), [this] {
            curlTimer_ = 0;
            driveCurl(CURL_SOCKET_TIMEOUT, 0);
        });
}

std::size_t HttpClient::onCurlHeader(char* data, std::size_t size, std::size_t count, void* userData) {
    auto& transfer = *static_cast<Transfer*>(userData);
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
        // Refused here, before curl follows it.
        char* currentUrl = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &currentUrl);
        if (staysWithin(transfer.spec.redirectOrigin, currentUrl, *transfer.location))
            return bytes;
        transfer.abortReason = "redirect-off-base";
        return 0;
    }
    if (transfer.status >= 400) {
        transfer.abortReason = "status-" + std::to_string(transfer.status);
        return 0;
    }
    transfer.declaredLength = transfer.chunked ? std::nullopt : transfer.contentLength;
    transfer.body.clear();
    transfer.loaded = 0;
    transfer.client->resizeShare(transfer, 0);
    if (transfer.spec.keepBody && transfer.declaredLength) {
        if (*transfer.declaredLength > transfer.maxBodyBytes ||
            !transfer.client->resizeShare(transfer, *transfer.declaredLength)) {
            transfer.abortReason = "too-large";
            return 0;
        }
        // One buffer of the final size: a known length never pays for growth copies.
        transfer.body.reserve(*transfer.declaredLength);
    }
    return bytes;
}

std::size_t HttpClient::onCurlWrite(char* data, std::size_t size, std::size_t count, void* userData) {
    auto& transfer = *static_cast<Transfer*>(userData);
    std::size_t bytes = size * count;
    transfer.lastActivity = Clock::now();
    if (transfer.spec.keepBody) {
        std::uint64_t needed = transfer.loaded + bytes;
        if (needed > transfer.maxBodyBytes ||
            (needed > transfer.bufferShare && !transfer.client->resizeShare(transfer, needed))) {
            transfer.abortReason = "too-large";
            return 0;
        }
        transfer.body.insert(transfer.body.end(), data, data + bytes);
    }
    transfer.loaded += bytes;
    transfer.client->scheduleProgress(transfer);
    return bytes;
}

bool HttpClient::resizeShare(Transfer& transfer, std::uint64_t bytes) {
    std::uint64_t others = bufferedBytes_ - transfer.bufferShare;
    bool growing = bytes > transfer.bufferShare;
    if (growing && (others > maxBufferedBytes_ || bytes > maxBufferedBytes_ - others))
        return false;
    bufferedBytes_ = others + bytes;
    transfer.bufferShare = bytes;
    return true;
}

void HttpClient::scheduleProgress(Transfer& transfer) {
    if (!transfer.spec.onProgress || transfer.progressPending)
        return;
    // One queued event per request at most; it reads the counters when it runs, so a fast
    // download does not flood the queue with stale numbers.
    transfer.progressPending = true;
    loop_.post([this, alive = std::weak_ptr<int>(alive_), id = transfer.id] {
        if (!alive.expired())
            deliverProgress(id);
    });
}

void HttpClient::driveCurl(int fd, int events) {
    int running = 0;
    curl_multi_socket_action(multi_, fd, events, &running);
    collectFinished();
}

void HttpClient::collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        CURLcode result = message->data.result;
        std::optional<std::string> failure;
        if (transfer->abortReason)
            failure = transfer->abortReason;
        else if (result != CURLE_OK)
            failure = reasonFor(result);
        finish(*transfer, std::move(failure));
    }
}

void HttpClient::armIdleTimer(Transfer& transfer, Clock::duration delay) {
    transfer.idleTimer = loop_.addTimer(delay, [this, id = transfer.id] { checkIdle(id); });
}

void HttpClient::checkIdle(RequestId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end())
        return;
    Transfer& transfer = *it->second;
    transfer.idleTimer = 0;
    if (transfer.finished)
        return;
    auto quiet = Clock::now() - transfer.lastActivity;
    if (quiet >= transfer.idleTimeout)
        finish(transfer, "timeout");
    else
        armIdleTimer(transfer, transfer.idleTimeout - quiet);
}

void HttpClient::finish(Transfer& transfer, std::optional<std::string> failure) {
    releaseCurl(transfer);
    transfer.finished = true;
    transfer.failure = std::move(failure);
    loop_.post([this, alive = std::weak_ptr<int>(alive_), id = transfer.id] {
        if (!alive.expired())
            deliverEnd(id);
    });
}

void HttpClient::releaseCurl(Transfer& transfer) {
    if (transfer.easy != nullptr) {
        curl_multi_remove_handle(multi_, transfer.easy);
        curl_easy_cleanup(transfer.easy);
        transfer.easy = nullptr;
    }
    if (transfer.idleTimer != 0) {
        loop_.cancelTimer(transfer.idleTimer);
        transfer.idleTimer = 0;
    }
}

void HttpClient::deliverProgress(RequestId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end())
        return;
    // Held here so that a handler cancelling its own request does not destroy the running handler.
    std::shared_ptr<Transfer> transfer = it->second;
    transfer->progressPending = false;
    transfer->progressReported = true;
    transfer->reportedLoaded = transfer->loaded;
    transfer->reportedTotal = transfer->declaredLength.value_or(0);
    transfer->spec.onProgress(transfer->reportedLoaded, transfer->reportedTotal);
}

void HttpClient::deliverEnd(RequestId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end())
        return;
    std::shared_ptr<Transfer> transfer = it->second;
    const std::string& url = transfer->spec.url;

    if (transfer->failure) {
        transfers_.erase(it);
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
        std::weak_ptr<int> alive = alive_;
        transfer->progressReported = true;
        transfer->reportedLoaded = transfer->loaded;
        transfer->reportedTotal = total;
        transfer->spec.onProgress(transfer->loaded, total);
        // The handler may have cancelled this request or destroyed the client.
        if (alive.expired() || !transfers_.contains(id))
            return;
    }
    transfers_.erase(id);

    int status = transfer->status;
    if (transfer->spec.trace)
        trace_.emit("http done " + url + " " + std::to_string(status) + " " +
                    std::to_string(transfer->loaded));
    if (transfer->spec.onComplete)
        transfer->spec.onComplete(status, std::move(transfer->body));
}

} // namespace tulvaro
