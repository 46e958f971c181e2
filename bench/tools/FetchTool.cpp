// Downloads one URL into memory through the runtime's HTTP client, the way a page downloads a
// movie, and reports what it took:
//   bytes <n> seconds <s> maxrss_kib <k> status <code> progress_events <p> frame_delay_ms <d>
// The peak resident size is the whole process's, read after the body has arrived. The loop is
// run the way the host runs it, with a frame due every 10 ms between turns; the frame delay is the
// most a frame came late, which is how long the download kept the app from drawing.
#include "runtime/loop/EventLoop.h"
#include "runtime/net/HttpClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/resource.h>

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    tulvaro::EventLoop loop;
    tulvaro::Trace trace;
    tulvaro::HttpClient client(loop, trace);
    tulvaro::Bytes body;
    int status = 0;
    std::optional<std::string> failure;
    bool done = false;
    long progressEvents = 0;

    tulvaro::HttpRequestSpec spec;
    spec.url = argv[1];
    spec.onProgress = [&](std::uint64_t, std::uint64_t) { ++progressEvents; };
    spec.onComplete = [&](int code, tulvaro::Bytes data) {
        status = code;
        body = std::move(data);
        done = true;
    };
    spec.onFailure = [&](const std::string& reason) {
        failure = reason;
        done = true;
    };

    constexpr auto framePeriod = std::chrono::milliseconds(10);
    auto start = Clock::now();
    Clock::time_point frameDue = start + framePeriod;
    Clock::duration frameDelay{};
    tulvaro::HttpRequest request = client.start(std::move(spec));
    while (!done) {
        loop.pollOnce(std::max<Clock::duration>(frameDue - Clock::now(), Clock::duration::zero()));
        loop.deliverPosted();
        auto now = Clock::now();
        if (now >= frameDue) {
            frameDelay = std::max(frameDelay, now - frameDue);
            frameDue = now + framePeriod;
        }
    }
    std::chrono::duration<double> seconds = Clock::now() - start;

    if (failure) {
        std::fprintf(stderr, "%s: failed: %s\n", argv[1], failure->c_str());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("bytes %zu seconds %.6f maxrss_kib %ld status %d progress_events %ld frame_delay_ms %.1f\n",
                body.size(), seconds.count(), usage.ru_maxrss, status, progressEvents,
                std::chrono::duration<double, std::milli>(frameDelay).count());
    return 0;
}
