#pragma once

#include "runtime/loop/EventLoop.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace tulvaro::test {

// An HTTP server on 127.0.0.1 at a port the system picks, running on its own thread from
// construction until stop() or destruction. It serves the files of a folder (and bodies set in
// memory), a probe page at /probe, and can be told to misbehave on a path.
class TestServer {
public:
    // How a path misbehaves. Faults that send part of a body declare the whole body's length.
    struct Fault {
        enum class Kind { Status, Chunked, StallAfter, CloseAfter, Trickle, Redirect, Silent };

        // Answers with this status and a short text body.
        static Fault status(int code) { return Fault{Kind::Status, code, 0, {}, {}}; }
        // Sends the body without a length, in chunks.
        static Fault chunked() { return Fault{Kind::Chunked, 0, 0, {}, {}}; }
        // Sends the first bytes, then nothing more until the server stops.
        static Fault stallAfter(std::size_t bytes) { return Fault{Kind::StallAfter, 0, bytes, {}, {}}; }
        // Sends the first bytes, then closes the connection.
        static Fault closeAfter(std::size_t bytes) { return Fault{Kind::CloseAfter, 0, bytes, {}, {}}; }
        // Sends the body in small pieces with a pause before each.
        static Fault trickle(std::size_t pieceBytes, std::chrono::milliseconds pause) {
            return Fault{Kind::Trickle, 0, pieceBytes, pause, {}};
        }
        // Redirects (302) to another path of this server, or to a whole address.
        static Fault redirect(std::string toPath) {
            return Fault{Kind::Redirect, 302, 0, {}, std::move(toPath)};
        }
        // Reads the request and never answers it (until the server stops).
        static Fault silent() { return Fault{Kind::Silent, 0, 0, {}, {}}; }

        Kind kind = Kind::Status;
        int statusCode = 0;
        std::size_t bytes = 0;
        std::chrono::milliseconds pause{0};
        std::string target;
    };

    enum class ProbeAnswer { Ok, Unavailable, Silent };

    // An empty folder serves only what setBody() adds.
    explicit TestServer(std::filesystem::path folder = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Stops listening, wakes stalled answers and joins the server thread; the port stays known.
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by path.
    std::string url(const std::string& path) const;

    // Serves body at path, in place of any file of the folder there.
    void setBody(const std::string& path, std::string body);
    void setFault(const std::string& path, Fault fault);
    void clearFault(const std::string& path);
    // /probe answers 200 "ok" (Ok), 503 (Unavailable) or not at all (Silent).
    void setProbeAnswer(ProbeAnswer answer);
    std::size_t requestCount(const std::string& path) const;

    // A port on 127.0.0.1 that nothing listens on: bound by the system, then released.
    static int unusedPort();

private:
    void handle(const std::string& path, httplib::Response& response);
    std::shared_ptr<const std::string> bodyFor(const std::string& path) const;
    // Waits until the server stops or the pause is over; returns false when it stopped.
    bool pauseUnlessStopping(std::chrono::milliseconds pause);

    std::filesystem::path folder_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, std::shared_ptr<const std::string>> bodies_;
    std::map<std::string, Fault> faults_;
    std::map<std::string, std::size_t> requests_;
    ProbeAnswer probeAnswer_ = ProbeAnswer::Ok;
};

// Runs the loop (sockets, timers, posted events) until done() holds or the limit passes; returns
// done(). The limit only keeps a broken test from hanging.
bool pumpUntil(EventLoop& loop, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));
// Like pumpUntil, but leaves posted events queued: a test can act while events are on their way.
bool pollUntil(EventLoop& loop, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace tulvaro::test
