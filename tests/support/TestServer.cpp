/*
 * Answers HTTP requests on a loopback port with bodies set by the test or files from a folder, and
 * can misbehave on chosen paths. The test's thread changes bodies, faults and the probe answer
 * under mutex_, while httplib's workers take copies under the same lock and answer without it.
 * handle() settles faults that need no body first, then looks the body up, and wraps it in a
 * provider for faults that shape the transfer. Every pause waits on stopped_, so that stop() can
 * cut it short.
 */
#include "tests/support/TestServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <optional>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tulvaro::test {

namespace {

constexpr const char* binaryType = "application/octet-stream";
constexpr std::size_t chunkBytes = 16 * 1024;
// Longer than any test waits: a stalled answer ends when the server stops.
constexpr std::chrono::minutes stallLimit{2};

// Refuses ".." anywhere, even inside a name such as "a..b", and a zero byte, which would cut the
// path short at the system call.
bool isSafeRelative(const std::string& path) {
    return path.find("..") == std::string::npos && path.find('\0') == std::string::npos;
}

} // namespace

TestServer::TestServer(std::filesystem::path folder) : folder_(std::move(folder)) {
    // Stalled and trickling answers each hold a worker, so allow plenty at once.
    server_.new_task_queue = [] { return new httplib::ThreadPool(48); };
    // One request per connection: an idle kept-alive connection would hold stop() up.
    server_.set_keep_alive_max_count(1);
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        handle(request.path, response);
    });
    // Binding happens before the thread starts, so the port is known to url() as soon as the
    // constructor returns, and a failure is thrown to the caller.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("test server cannot bind to 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the listen loop runs would be lost; wait for it to be up.
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer() {
    stop();
}

// The flag is set and the waiters woken before the server is stopped, because its listen loop ends
// only after its workers do, and a stalled worker would hold it up. A second call finds no
// joinable thread, so the destructor may follow an explicit stop().
void TestServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

std::string TestServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Each call makes a new string, so an answer still being sent keeps the old body through its own
// shared_ptr.
void TestServer::setBody(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    bodies_[path] = std::make_shared<const std::string>(std::move(body));
}

// The fault applies to each request for the path until it is replaced or cleared.
void TestServer::setFault(const std::string& path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[path] = std::move(fault);
}

void TestServer::clearFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    faults_.erase(path);
}

void TestServer::setProbeAnswer(ProbeAnswer answer) {
    std::lock_guard lock(mutex_);
    probeAnswer_ = answer;
}

// Counts requests that met a fault or got a 404 as well, since handle() counts before it decides
// on the answer.
std::size_t TestServer::requestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
}

// Binding to port 0 lets the system choose; getsockname then tells which port it was. The socket
// never listens and is closed on return.
int TestServer::unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot find an unused port");
    ::close(fd);
    return ntohs(address.sin_port);
}

// True when the full pause went by, false as soon as stop() is called. The predicate also covers a
// stop that came before the wait began.
bool TestServer::pauseUnlessStopping(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, pause, [this] { return stopping_; });
}

// A body set by the test wins over a file of the same path. Null means that there is nothing to
// serve, which handle() turns into a 404.
std::shared_ptr<const std::string> TestServer::bodyFor(const std::string& path) const {
    {
        std::lock_guard lock(mutex_);
        auto it = bodies_.find(path);
        if (it != bodies_.end())
            return it->second;
    }
    if (folder_.empty() || !isSafeRelative(path))
        return nullptr;
    std::filesystem::path file = folder_ / std::filesystem::path(path).relative_path();
    std::ifstream in(file, std::ios::binary);
    // Opening a directory for reading can succeed on Linux, so it is ruled out separately.
    if (!in || std::filesystem::is_directory(file))
        return nullptr;
    return std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>());
}

void TestServer::handle(const std::string& path, httplib::Response& response) {
    std::optional<Fault> fault;
    ProbeAnswer probeAnswer;
    {
        // The fault is copied out and the lock released here, because bodyFor() and
        // pauseUnlessStopping() lock the same mutex later in this call.
        std::lock_guard lock(mutex_);
        ++requests_[path];
        if (auto it = faults_.find(path); it != faults_.end())
            fault = it->second;
        probeAnswer = probeAnswer_;
    }

    // A fault set on "/probe" takes precedence over the probe answer. An answer other than Ok and
    // Unavailable becomes a silent fault and goes on to the stall below.
    if (!fault && path == "/probe") {
        if (probeAnswer == ProbeAnswer::Ok)
            response.set_content("ok", "text/plain");
        else if (probeAnswer == ProbeAnswer::Unavailable)
            response.status = 503;
        else
            fault = Fault::silent();
        if (!fault)
            return;
    }

    // The three kinds from here to the body lookup work on paths that have no body; the remaining
    // kinds give a 404 there.
    if (fault && fault->kind == Fault::Kind::Silent) {
        pauseUnlessStopping(stallLimit);
        response.status = 503;
        return;
    }
    if (fault && fault->kind == Fault::Kind::Status) {
        response.status = fault->statusCode;
        response.set_content("status " + std::to_string(fault->statusCode), "text/plain");
        return;
    }
    if (fault && fault->kind == Fault::Kind::Redirect) {
        response.set_redirect(fault->target, fault->statusCode);
        return;
    }

    auto body = bodyFor(path);
    if (!body) {
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
    }
    if (!fault) {
        response.set_content(*body, binaryType);
        return;
    }

    // Providers run after this function has returned, while the response is being written, so they
    // capture the body's shared_ptr and plain values, not references to locals.
    switch (fault->kind) {
    case Fault::Kind::Chunked:
        // No length is announced, so done() must mark the end. A body of 40000 bytes goes out as
        // 16384, 16384 and 7232.
        response.set_chunked_content_provider(
            binaryType, [body](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                return sink.write(body->data() + offset, std::min(chunkBytes, body->size() - offset));
            });
        return;
    case Fault::Kind::StallAfter:
    case Fault::Kind::CloseAfter: {
        // The full length is announced but only this much is sent. With bytes 1000 and a body of
        // 4096, the client gets 1000 bytes and then a silence or a closed connection. A value at
        // or above the body's size sends the whole body.
        std::size_t sent = std::min(fault->bytes, body->size());
        bool stall = fault->kind == Fault::Kind::StallAfter;
        response.set_content_provider(
            body->size(), binaryType,
            [this, body, sent, stall](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (offset < sent)
                    return sink.write(body->data() + offset, std::min(length, sent - offset));
                if (stall)
                    pauseUnlessStopping(stallLimit);
                // Ending the provider early makes the server drop the connection mid-body.
                return false;
            });
        return;
    }
    case Fault::Kind::Trickle: {
        // At least one byte per piece, since a piece of 0 would never move the offset on.
        std::size_t piece = std::max<std::size_t>(fault->bytes, 1);
        auto gap = fault->pause;
        // The pause comes before each piece, the first included: 4096 bytes in pieces of 1024 with
        // a 50 ms gap take at least 200 ms.
        response.set_content_provider(
            body->size(), binaryType,
            [this, body, piece, gap](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (!pauseUnlessStopping(gap))
                    return false;
                return sink.write(body->data() + offset, std::min(length, piece));
            });
        return;
    }
    // Already answered above; listed so that the switch names these kinds too.
    case Fault::Kind::Status:
    case Fault::Kind::Redirect:
    case Fault::Kind::Silent:
        return;
    }
}

namespace {

// done is tested before the deadline, so a condition that already holds succeeds even with a limit
// of 0. Each round polls for 10 ms at most, which bounds how late a change made elsewhere is
// noticed.
bool runLoopUntil(EventLoop& loop, const std::function<bool()>& done, std::chrono::milliseconds limit,
                  bool deliver) {
    auto deadline = EventLoop::Clock::now() + limit;
    while (!done()) {
        if (EventLoop::Clock::now() >= deadline)
            return false;
        loop.pollOnce(std::chrono::milliseconds(10));
        if (deliver)
            loop.deliverPosted();
    }
    return true;
}

} // namespace

bool pumpUntil(EventLoop& loop, const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return runLoopUntil(loop, done, limit, true);
}

// Leaves out the deliverPosted() call that pumpUntil() makes, so a test can look at the state
// before delivery.
bool pollUntil(EventLoop& loop, const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return runLoopUntil(loop, done, limit, false);
}

} // namespace tulvaro::test
