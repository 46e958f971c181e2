/*
 * Runs real downloads from a loopback server into a temporary device folder and checks what is
 * left there. `loadInto` registers the handlers, starts the load and records the outcome in a
 * `Heard`; the test then pumps the event loop until that has ended. The server's faults slow,
 * stall or cut a body, so the tests can look at a save midway. `namesInFolder` compares the whole
 * folder, which also exposes leftover partial files.
 */
#include "runtime/net/StreamedSave.h"
#include "host/authoring/PseudoRandomBytes.h"
#include "runtime/base/Trace.h"
#include "runtime/crypto/Sha256.h"
#include "runtime/files/DeviceFileSystem.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/UrlLoader.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServer.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

using namespace tulvaro;
using namespace tulvaro::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string folder = "/storage/emulated/0/Kalvex";

std::string randomBody(std::size_t size, unsigned seed) {
    Bytes bytes = pseudoRandomBytes(size, std::to_string(seed));
    return std::string(bytes.begin(), bytes.end());
}

Sha256Digest digestOf(const std::string& text) {
    return *sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Downloads saved through UrlLoader::loadInto into a device folder of the test's own, from a
// loopback server.
class StreamedSaveTest : public ::testing::Test {
protected:
    // Makes only the device root. The folder that receives the saves is absent unless a test
    // creates it, so a successful save has to create it.
    StreamedSaveTest() { fs::create_directories(dir / "device"); }

    // The leading slash is dropped because joining an absolute path would replace `dir / "device"`
    // instead of extending it. "a.swf" becomes storage/emulated/0/Kalvex/a.swf below the device
    // root.
    fs::path host(const std::string& name) const { return dir / "device" / (folder.substr(1) + "/" + name); }

    std::string read(const std::string& name) const {
        std::ifstream in(host(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::set<std::string> namesInFolder() const {
        std::set<std::string> names;
        // With an error code the iterator does not throw on a missing folder but starts at its
        // end, so the result is an empty set.
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(host("").parent_path(), missing))
            names.insert(entry.path().filename().string());
        return names;
    }

    // What one load told its registrations.
    struct Heard {
        bool completed = false;
        bool saved = false;
        std::optional<std::string> failure;
        // A body refused for its digest also ends as `completed`, with `saved` false; `failure` is
        // for transfers that broke off.
        bool ended() const { return completed || failure; }
    };

    std::shared_ptr<UrlLoader> loadInto(const std::string& path, const std::string& name,
                                        std::vector<Sha256Digest> accepted, Heard& heard) {
        auto loader = UrlLoader::create(*client);
        // The handlers are added before the load starts, so none of its events can be missed. They
        // write to `heard` by reference, so the caller's `Heard` must outlive them.
        loader->complete().add(owner, "complete_handler", [&heard](const UrlLoader& done) {
            heard.completed = true;
            heard.saved = done.saved();
        });
        loader->failure().add(owner, "failed",
                              [&heard](const std::string& reason) { heard.failure = reason; });
        loader->loadInto(server.url(path), {}, files.file(folder + "/" + name), std::move(accepted));
        return loader;
    }

    // The order of these members is needed: `files` uses `dir` and `tracer`, and `client` uses
    // `loop` and `tracer`. Being destroyed in reverse, the client goes while both still exist.
    TempDir dir;
    Trace tracer;
    TraceCapture trace{tracer};
    DeviceFileSystem files{dir / "device", tracer};
    EventLoop loop;
    TestServer server;
    std::unique_ptr<HttpClient> client = std::make_unique<HttpClient>(loop, tracer);
    std::shared_ptr<int> owner = std::make_shared<int>(0);
};

// The digest is taken over the whole body as it streams past: a body that differs from the
// expected one only in its last byte is refused once that byte is in, and keeps the old file.
TEST_F(StreamedSaveTest, OnlyABodyWhoseWholeDigestMatchesIsPutInPlace) {
    // Over the save's blocks several times, so that blocks are reused and the worker keeps up.
    const std::string movie =
        randomBody(5 * StreamedSave::blockBytes * StreamedSave::blockCount / 2 + 777, 1);
    std::string lastByteOff = movie;
    // Flipping the lowest bit is certain to change the byte and keeps the length, so only the
    // digest can tell the bodies apart.
    lastByteOff.back() = static_cast<char>(lastByteOff.back() ^ 1);
    struct Case {
        const char* what;
        std::string served;
        bool saved;
    };
    const Case cases[] = {{"the movie", movie, true}, {"the last byte differs", lastByteOff, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(host("").parent_path());
        fs::create_directories(host("").parent_path());
        std::ofstream(host("a.swf"), std::ios::binary) << "old";
        server.setBody("/a.swf", c.served);
        server.setFault("/a.swf", TestServer::Fault::trickle(256 * 1024, 2ms));
        trace.clear();
        Heard heard;
        auto loader = loadInto("/a.swf", "a.swf", {digestOf(movie)}, heard);

        ASSERT_TRUE(pumpUntil(loop, [&] { return heard.ended(); }));
        EXPECT_TRUE(heard.completed);
        EXPECT_EQ(heard.saved, c.saved);
        EXPECT_EQ(read("a.swf"), c.saved ? movie : "old");
        EXPECT_EQ(namesInFolder(), std::set<std::string>{"a.swf"});
        std::string said = c.saved ? "write " + folder + "/a.swf " + std::to_string(movie.size())
                                   : "refused " + folder + "/a.swf digest-mismatch";
        // Compares the whole trace in order: the transfer is reported as done with status 200 in
        // both cases, and the verdict on the file comes after it.
        EXPECT_EQ(trace,
                  (std::vector<std::string>{
                      "http GET " + server.url("/a.swf"),
                      "http done " + server.url("/a.swf") + " 200 " + std::to_string(movie.size()), said}));
    }
}

TEST_F(StreamedSaveTest, ADownloadThatFailsMidBodyLeavesNothing) {
    const std::string movie = randomBody(3 << 20, 2);
    server.setBody("/a.swf", movie);
    server.setFault("/a.swf", TestServer::Fault::closeAfter(1 << 20));
    Heard heard;
    auto loader = loadInto("/a.swf", "a.swf", {digestOf(movie)}, heard);

    ASSERT_TRUE(pumpUntil(loop, [&] { return heard.ended(); }));
    EXPECT_EQ(heard.failure, "short-body");
    EXPECT_FALSE(loader->saved());
    // The test never created the folder, so an empty set means that neither a.swf nor a partial
    // file remains.
    EXPECT_TRUE(namesInFolder().empty());
    EXPECT_EQ(trace.count("write"), 0u);
    EXPECT_EQ(trace.count("http failed " + server.url("/a.swf") + " short-body"), 1u);
}

// The client's bound on bodies under way covers the bytes going to files: a download that would
// pass it fails before it writes anything, and one that ends gives its share back.
TEST_F(StreamedSaveTest, DownloadsBeingWrittenShareOneBound) {
    // One body of 100,000 bytes fits and two do not. The stalled download has received only
    // 10,000, and 110,000 would still fit, so the second is refused only if the first counts with
    // its full declared length.
    client->setMaxBufferedBytes(150'000);
    const std::string movie = randomBody(100'000, 3);
    for (const char* path : {"/held.swf", "/over.swf", "/after.swf"})
        server.setBody(path, movie);
    server.setFault("/held.swf", TestServer::Fault::stallAfter(10'000));
    Heard held, over, after;
    auto heldLoader = loadInto("/held.swf", "held.swf", {digestOf(movie)}, held);
    // Its first bytes are in: from its headers on, it holds its declared length.
    std::uint64_t heldLoaded = 0;
    heldLoader->progress().add(owner, "onProgress",
                               [&](std::uint64_t loaded, std::uint64_t) { heldLoaded = loaded; });
    ASSERT_TRUE(pumpUntil(loop, [&] { return heldLoaded > 0; }));

    auto overLoader = loadInto("/over.swf", "over.swf", {digestOf(movie)}, over);
    ASSERT_TRUE(pumpUntil(loop, [&] { return over.ended(); }));
    EXPECT_EQ(over.failure, "too-large");
    EXPECT_TRUE(namesInFolder().empty());

    // Closing gives back the 100,000 bytes held, which makes room for the third download.
    heldLoader->close();
    auto afterLoader = loadInto("/after.swf", "after.swf", {digestOf(movie)}, after);
    ASSERT_TRUE(pumpUntil(loop, [&] { return after.ended(); }));
    EXPECT_TRUE(after.saved);
    EXPECT_EQ(namesInFolder(), std::set<std::string>{"after.swf"});
    // A closed load reports neither completion nor failure.
    EXPECT_FALSE(held.ended());
}

// Two downloads of one movie (its High and its Low file, say) save to the one file: the bytes of
// the later completion are what stays.
TEST_F(StreamedSaveTest, TwoDownloadsOfOneFileLeaveTheBytesOfTheLaterCompletion) {
    const std::string high = randomBody(1 << 20, 4);
    const std::string low = randomBody(700'000, 5);
    server.setBody("/high.swf", high);
    server.setBody("/low.swf", low);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> completed;
        Heard first, second;
        // Both loads accept both digests, so neither is refused for its content and only the order
        // of completion decides what stays.
        auto highLoader = loadInto("/high.swf", "a.swf", {digestOf(high), digestOf(low)}, first);
        auto lowLoader = loadInto("/low.swf", "a.swf", {digestOf(high), digestOf(low)}, second);
        highLoader->complete().add(owner, "order", [&](const UrlLoader&) { completed.push_back(high); });
        lowLoader->complete().add(owner, "order", [&](const UrlLoader&) { completed.push_back(low); });

        ASSERT_TRUE(pumpUntil(loop, [&] { return first.ended() && second.ended(); }));
        ASSERT_EQ(completed.size(), 2u);
        EXPECT_TRUE(first.saved && second.saved);
        // The bodies differ in content and length, so a mix of the two, or a longer file not cut
        // to the shorter body, would show here.
        EXPECT_EQ(read("a.swf"), completed.back());
        EXPECT_EQ(namesInFolder(), std::set<std::string>{"a.swf"});
    }
}

} // namespace
