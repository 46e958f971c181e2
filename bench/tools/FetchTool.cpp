// Downloads one URL through the runtime's HTTP client into a file of a folder, the way a page
// saves a movie (hashed and written as it arrives, put in place if its SHA-256 is the one given),
// and reports what it took:
//   bytes <n> received_seconds <r> saved_seconds <s> maxrss_kib <k> longest_turn_ms <t>
// received: the last byte is in the app (all but the last few blocks hashed and written by then);
// saved: the file is flushed and in place. The loop runs as the host runs it; the longest turn is
// the most work it did between two waits.
#include "runtime/base/Trace.h"
#include "runtime/crypto/Sha256.h"
#include "runtime/files/DeviceFileSystem.h"
#include "runtime/loop/EventLoop.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/UrlLoader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/resource.h>

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s URL FOLDER SHA256\n", argv[0]);
        return 2;
    }
    auto digest = tulvaro::sha256FromHex(argv[3]);
    if (!digest) {
        std::fprintf(stderr, "%s: not a SHA-256 digest\n", argv[3]);
        return 2;
    }
    tulvaro::EventLoop loop;
    tulvaro::Trace trace;
    tulvaro::DeviceFileSystem files(argv[2], trace);
    tulvaro::HttpClient client(loop, trace);
    Clock::duration longestTurn{};
    loop.setTurnObserver([&](Clock::duration turn) { longestTurn = std::max(longestTurn, turn); });

    auto loader = tulvaro::UrlLoader::create(client);
    auto owner = std::make_shared<int>(0);
    std::optional<Clock::time_point> received, saved;
    std::uint64_t bytes = 0;
    bool ok = false;
    std::string failure;
    loader->progress().add(owner, "onProgress", [&](std::uint64_t loaded, std::uint64_t total) {
        bytes = loaded;
        if (!received && total > 0 && loaded == total)
            received = Clock::now();
    });
    loader->complete().add(owner, "complete_handler", [&](const tulvaro::UrlLoader& done) {
        saved = Clock::now();
        ok = done.saved();
    });
    loader->failure().add(owner, "failed", [&](const std::string& reason) {
        saved = Clock::now();
        failure = reason;
    });

    auto start = Clock::now();
    loader->loadInto(argv[1], {}, files.file("/fetched"), {*digest});
    while (!saved) {
        loop.pollOnce(std::chrono::milliseconds(5));
        loop.deliverPosted();
    }
    if (!ok) {
        std::fprintf(stderr, "%s: not saved%s%s\n", argv[1], failure.empty() ? "" : ": ", failure.c_str());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [&](Clock::time_point at) { return std::chrono::duration<double>(at - start).count(); };
    std::printf("bytes %llu received_seconds %.6f saved_seconds %.6f maxrss_kib %ld longest_turn_ms %.3f\n",
                static_cast<unsigned long long>(bytes), seconds(received.value_or(*saved)), seconds(*saved),
                usage.ru_maxrss, std::chrono::duration<double, std::milli>(longestTurn).count());
    return 0;
}
