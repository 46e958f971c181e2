/*
 * Drives HttpClient, and UrlLoader on top of it, against local TestServer instances that serve set
 * bodies or misbehave on request. A test starts a request, then pumps the fixture's event loop
 * until the request's callbacks have filled in an Outcome, and checks that record, the trace lines
 * and the server's request counts. Because callbacks run from the loop and not from start(),
 * nothing arrives until a test pumps. The handle that start() returns has to be kept for as long
 * as the request should run, since dropping it cancels the request. Release of callbacks is
 * observed through a weak pointer to a token that they hold.
 */
#include "runtime/net/HttpClient.h"
#include "runtime/base/Trace.h"
#include "runtime/net/UrlLoader.h"
#include "tests/support/TestServer.h"
#include "tests/support/TraceCapture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <random>

using namespace tulvaro;
using namespace tulvaro::test;
using namespace std::chrono_literals;

namespace {

// The same size and seed give the same bytes on each run, so a failure can be repeated. Varied
// bytes also make a lost, doubled or swapped piece show up in a comparison, which a body of one
// repeated byte would hide.
std::string randomBody(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string body(size, '\0');
    for (auto& byte : body)
        byte = static_cast<char>(random());
    return body;
}

using Progress = std::pair<std::uint64_t, std::uint64_t>;

// The server is given its bodies as strings while the client hands over Bytes, so the expected
// side is converted before the two are compared.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Everything one request reported, in order.
struct Outcome {
    // Pairs of bytes loaded so far and the total; the total is 0 while the length is unknown, as
    // with a chunked reply.
    std::vector<Progress> progress;
    // Empty until a completion sets it, so a test can prove that no completion came by checking
    // that it is still empty.
    std::optional<int> status;
    Bytes body;
    std::optional<std::string> failure;
    // Counted by completion and failure alike. A request that wrongly reported both, or one of
    // them twice, would leave 2 here, which a plain flag would hide.
    int ends = 0;

    bool ended() const { return ends > 0; }
};

// The callbacks hold the outcome by reference, so it has to outlive the request. Tests declare the
// Outcome before the HttpRequest: locals go in reverse order, so the handle goes first and cancels
// what is still running. A test that replaces a callback also loses its recording, including the
// count in ends that ended() relies on.
HttpRequestSpec recordInto(const std::string& url, Outcome& outcome) {
    HttpRequestSpec spec;
    spec.url = url;
    spec.onProgress = [&outcome](std::uint64_t loaded, std::uint64_t total) {
        outcome.progress.emplace_back(loaded, total);
    };
    spec.onComplete = [&outcome](int status, Bytes body) {
        outcome.status = status;
        outcome.body = std::move(body);
        ++outcome.ends;
    };
    spec.onFailure = [&outcome](const std::string& reason) {
        outcome.failure = reason;
        ++outcome.ends;
    };
    return spec;
}

// Member order matters here. The capture is built on the tracer and the client on both loop and
// tracer, so these come first; the client is declared last and is therefore destroyed while the
// others still exist.
class HttpClientTest : public ::testing::Test {
protected:
    // Matches a whole captured line, not a part of one, so callers have to build the exact text,
    // address included.
    bool traced(const std::string& line) const {
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    }

    EventLoop loop;
    TestServer server;
    Trace tracer;
    test::TraceCapture trace{tracer};
    // Held by pointer so that a test can destroy the client early while the loop and the server
    // live on.
    std::unique_ptr<HttpClient> client = std::make_unique<HttpClient>(loop, tracer);
};

TEST_F(HttpClientTest, CompletesWithTheServedBytesAndProgressEndingAtTheTotal) {
    const std::string body = randomBody(300'000, 1);
    server.setBody("/movie.swf", body);
    // Pieces with pauses so that the download is seen in several progress events.
    server.setFault("/movie.swf", TestServer::Fault::trickle(64 * 1024, 5ms));
    Outcome outcome;
    // The handle needs a name even where it is not used again: as a temporary it would be
    // destroyed at the end of this statement and cancel the request.
    HttpRequest request = client->start(recordInto(server.url("/movie.swf"), outcome));
    EXPECT_EQ(client->activeCount(), 1u);

    ASSERT_TRUE(pumpUntil(loop, [&] { return outcome.ended(); }));
    EXPECT_EQ(outcome.ends, 1);
    EXPECT_FALSE(outcome.failure);
    // Comparing an optional with a value is false when the optional is empty, so this also fails
    // if no completion was recorded.
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.body, bytesOf(body));
    ASSERT_GE(outcome.progress.size(), 2u);
    // Each event has to carry the full total from the start, as the length is declared, and the
    // loaded count may repeat but never fall.
    for (std::size_t i = 0; i < outcome.progress.size(); ++i) {
        EXPECT_EQ(outcome.progress[i].second, body.size());
        if (i > 0) {
            EXPECT_GE(outcome.progress[i].first, outcome.progress[i - 1].first);
        }
    }
    EXPECT_EQ(outcome.progress.back(), Progress(body.size(), body.size()));
    EXPECT_EQ(client->activeCount(), 0u);
    EXPECT_TRUE(traced("http GET " + server.url("/movie.swf")));
    // The trace line ends with the status and the size of the body in bytes, here the 300,000 made
    // above.
    EXPECT_TRUE(traced("http done " + server.url("/movie.swf") + " 200 300000"));
}

TEST_F(HttpClientTest, WithoutALengthTheLastProgressBeforeCompletionGivesTheTotal) {
    const std::string body = randomBody(200'000, 2);
    server.setBody("/chunked", body);
    server.setFault("/chunked", TestServer::Fault::chunked());
    Outcome outcome;
    bool progressAfterEnd = false;
    HttpRequestSpec spec = recordInto(server.url("/chunked"), outcome);
    // The recorder is copied out before the member is overwritten, and the wrapper keeps its own
    // copy, so progress is still recorded after the check is added.
    auto record = spec.onProgress;
    spec.onProgress = [&, record](std::uint64_t loaded, std::uint64_t total) {
        // Sampled at the moment of the event and kept once true, because after the wait the order
        // of progress and completion can no longer be told from the outcome.
        progressAfterEnd = progressAfterEnd || outcome.ended();
        record(loaded, total);
    };
    HttpRequest request = client->start(std::move(spec));

    ASSERT_TRUE(pumpUntil(loop, [&] { return outcome.ended(); }));
    EXPECT_EQ(outcome.body, bytesOf(body));
    EXPECT_FALSE(progressAfterEnd);
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_EQ(outcome.progress.back(), Progress(body.size(), body.size()));
    // All but the last event must say that the total is unknown. Writing the bound as i + 1 <
    // size() keeps the unsigned arithmetic from wrapping, and with a single event the loop does
    // not run.
    for (std::size_t i = 0; i + 1 < outcome.progress.size(); ++i)
        EXPECT_EQ(outcome.progress[i].second, 0u);
}

TEST_F(HttpClientTest, FollowsRedirectsAndReportsOnlyTheFinalAnswer) {
    const std::string body = randomBody(50'000, 3);
    server.setBody("/new", body);
    server.setFault("/old", TestServer::Fault::redirect("/new"));
    Outcome outcome;
    HttpRequest request = client->start(recordInto(server.url("/old"), outcome));

    ASSERT_TRUE(pumpUntil(loop, [&] { return outcome.ended(); }));
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.body, bytesOf(body));
    // The redirect reply must not show up as progress of its own: an event with any other total
    // would come from it and not from the final answer.
    for (const auto& [loaded, total] : outcome.progress)
        EXPECT_EQ(total, body.size());
    EXPECT_EQ(server.requestCount("/new"), 1u);
}

TEST_F(HttpClientTest, WithARedirectOriginOnlyRedirectsKeepingItsSchemeHostAndPortAreFollowed) {
    TestServer elsewhere;
    const std::string body = randomBody(20'000, 20);
    // Both servers offer the same body at the same path, so a redirect that is wrongly followed
    // would succeed and be noticed, not end in an unrelated failure.
    server.setBody("/new", body);
    elsewhere.setBody("/new", body);
    const std::string here = server.url("");
    const std::string port = std::to_string(server.port());
    struct Case {
        const char* name;
        std::string origin;
        std::string location;
        bool followed;
    };
    // The refused targets differ from the origin in just one part. With localhost, for example,
    // scheme and port stay the same and only the host text differs from 127.0.0.1. The case in
    // capitals shows that letter case in the origin does not matter, and an empty origin lifts the
    // restriction.
    const std::vector<Case> cases = {
        {"relative", here, "/new", true},
        {"absolute", here, here + "/new", true},
        {"origin in capitals", "HTTP://127.0.0.1:" + port, "/new", true},
        {"no origin, other port", "", elsewhere.url("/new"), true},
        {"other host", here, "http://localhost:" + port + "/new", false},
        {"other port", here, elsewhere.url("/new"), false},
        {"other scheme", here, "https://127.0.0.1:" + port + "/new", false},
        {"second hop leaves", here, "/hop", false},
    };
    // The last case goes from /old7 to /hop, which keeps the origin and is followed, and from
    // there to localhost, which is refused. The check therefore has to be made at each hop, not
    // just the first.
    server.setFault("/hop", TestServer::Fault::redirect("http://localhost:" + port + "/new"));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string path = "/old" + std::to_string(i);
        server.setFault(path, TestServer::Fault::redirect(c.location));
        // The servers count over the whole test, so each case looks at the difference. Both are
        // summed because a followed redirect may land on either one.
        std::size_t fetchedBefore = server.requestCount("/new") + elsewhere.requestCount("/new");
        Outcome outcome;
        HttpRequestSpec spec = recordInto(server.url(path), outcome);
        spec.redirectOrigin = c.origin;
        HttpRequest request = client->start(std::move(spec));

        ASSERT_TRUE(pumpUntil(loop, [&] { return outcome.ended(); }));
        std::size_t fetched = server.requestCount("/new") + elsewhere.requestCount("/new") - fetchedBefore;
        if (c.followed) {
            EXPECT_EQ(outcome.status, 200);
            EXPECT_EQ(outcome.body, bytesOf(body));
            EXPECT_EQ(fetched, 1u);
        } else {
            // The refusal is a failure in its own right: the redirect reply is not passed on as a
            // completion with its own status.
            EXPECT_EQ(outcome.failure, "redirect-off-base");
            EXPECT_FALSE(outcome.status);
            EXPECT_EQ(fetched, 0u) << "the redirect was followed";
            EXPECT_TRUE(traced("http failed " + server.url(path) + " redirect-off-base"));
        }
    }
}

TEST_F(HttpClientTest, FaultsEndInOneFailureAndNeverInACompletion) {
    struct Case {
        const char* name;
        std::string path;
        // Without a fault the body is served normally, and the failure comes from the client's
        // limit or from the port.
        std::optional<TestServer::Fault> fault;
        std::string reason;
        // When this or the next field is empty the client keeps its own default.
        std::optional<std::chrono::milliseconds> idleTimeout;
        std::optional<std::uint64_t> maxBodyBytes;
    };
    const std::string body = randomBody(100'000, 4);
    const std::vector<Case> cases = {
        {"not found", "/a", TestServer::Fault::status(404), "status-404", {}, {}},
        {"server error", "/b", TestServer::Fault::status(500), "status-500", {}, {}},
        {"refused", "", {}, "connection-refused", {}, {}},
        {"closed mid-body", "/c", TestServer::Fault::closeAfter(10'000), "short-body", {}, {}},
        {"stalled", "/d", TestServer::Fault::stallAfter(10'000), "timeout", 300ms, {}},
        {"declared length over the limit", "/e", {}, "too-large", {}, 10'000},
        {"undeclared length over the limit", "/f", TestServer::Fault::chunked(), "too-large", {}, 10'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string url;
        // An empty path marks the case without a server: the address names a port that nothing
        // listens on.
        if (c.path.empty()) {
            url = "http://127.0.0.1:" + std::to_string(TestServer::unusedPort()) + "/x";
        } else {
            server.setBody(c.path, body);
            if (c.fault)
                server.setFault(c.path, *c.fault);
            url = server.url(c.path);
        }
        // Each case gets a client of its own, so a short time-out or a small limit does not carry
        // over to the next one.
        HttpClient faultClient(loop, tracer);
        if (c.idleTimeout)
            faultClient.setIdleTimeout(*c.idleTimeout);
        if (c.maxBodyBytes)
            faultClient.setMaxBodyBytes(*c.maxBodyBytes);
        Outcome outcome;
        // The completion callback takes a copy of this pointer. Once the local one is reset below,
        // only the callback keeps the int alive, so the weak pointer expires exactly when the
        // client has let go of the callback.
        auto token = std::make_shared<int>(0);
        HttpRequestSpec spec = recordInto(url, outcome);
        spec.onComplete = [&outcome, token](int status, Bytes) {
            outcome.status = status;
            ++outcome.ends;
        };
        std::weak_ptr<int> watch = token;
        token.reset();
        // Moved and not copied: a copy of the callback left behind in spec would keep the token
        // alive and the expiry check at the end would fail.
        HttpRequest request = faultClient.start(std::move(spec));
        // Nothing is reported from inside start(), not even an immediate refusal.
        EXPECT_FALSE(outcome.ended());

        ASSERT_TRUE(pumpUntil(loop, [&] { return outcome.ended(); }));
        EXPECT_EQ(outcome.failure, c.reason);
        EXPECT_FALSE(outcome.status);
        EXPECT_EQ(outcome.ends, 1);
        // Even the events before the refusal may not report more than the limit, which matters for
        // the chunked case, where the excess is found only while reading.
        if (c.maxBodyBytes) {
            for (const auto& [loaded, total] : outcome.progress)
                EXPECT_LE(loaded, *c.maxBodyBytes);
        }
        EXPECT_TRUE(traced("http failed " + url + " " + c.reason));
        EXPECT_EQ(faultClient.activeCount(), 0u);
        EXPECT_TRUE(watch.expired()) << "callbacks are released when the request ends";
    }
}

TEST_F(HttpClientTest, TheIdleClockRestartsWithEveryByteOfTheBody) {
    struct Case {
        const char* name;
        std::chrono::milliseconds pause;
        std::optional<std::string> failure;
    };
    // With an idle time-out of 1 s, pauses of 0.4 s between eight pieces add up to about 3 s and
    // still succeed, since no single gap reaches 1 s. A pause of 1.5 s does, and fails the request
    // at its first gap.
    const std::vector<Case> cases = {
        {"a piece every 0.4 s", 400ms, std::nullopt},
        {"a gap of 1.5 s", 1500ms, "timeout"},
    };
    // Eight pieces: the whole body takes longer than the idle time-out.
    const std::string body = randomBody(8 * 1024, 21);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setBody("/slow", body);
        server.setFault("/slow", TestServer::Fault::trickle(1024, c.pause));
        HttpClient slowClient(loop, tracer);
        slowClient.setIdleTimeout(1s);
        Outcome outcome;
        HttpRequest request = slowClient.start(recordInto(server.url("/slow"), outcome));

        ASSERT_TRUE(pumpUntil(loop, [&] { return outcome.ended(); }));
        EXPECT_EQ(outcome.failure, c.failure);
        if (!c.failure) {
            EXPECT_EQ(outcome.body, bytesOf(body));
        }
    }
}

// Of the shared 2500 bytes the two stalled requests hold 2 x 1000, which leaves 500. A declared
// 1000 does not fit, and the chunked body fails once it has grown past what is left, although both
// keep to the limit of 1000 for one body. The 400 bytes of /small do fit.
TEST_F(HttpClientTest, BodiesUnderWayShareOneBoundAndGiveTheirSharesBack) {
    HttpClient bounded(loop, tracer);
    bounded.setMaxBodyBytes(1000);
    bounded.setMaxBufferedBytes(2500);
    const std::string body = randomBody(1000, 22);
    for (const char* path : {"/held1", "/held2", "/declared", "/chunked", "/whole"})
        server.setBody(path, body);
    server.setBody("/small", body.substr(0, 400));
    // Each holds its declared 1000 bytes from its headers on.
    server.setFault("/held1", TestServer::Fault::stallAfter(100));
    server.setFault("/held2", TestServer::Fault::stallAfter(100));
    server.setFault("/chunked", TestServer::Fault::chunked());

    Outcome held1, held2;
    HttpRequest held1Request = bounded.start(recordInto(server.url("/held1"), held1));
    HttpRequest held2Request = bounded.start(recordInto(server.url("/held2"), held2));
    // Progress on both proves that their headers are in and their shares taken. Without this wait
    // the next requests could start while there was still room, and succeed.
    ASSERT_TRUE(pumpUntil(loop, [&] { return !held1.progress.empty() && !held2.progress.empty(); }));

    // Within the limit of one body, but past the bound of all of them.
    for (const char* path : {"/declared", "/chunked"}) {
        SCOPED_TRACE(path);
        Outcome outcome;
        HttpRequest request = bounded.start(recordInto(server.url(path), outcome));
        ASSERT_TRUE(pumpUntil(loop, [&] { return outcome.ended(); }));
        EXPECT_EQ(outcome.failure, "too-large");
        EXPECT_FALSE(outcome.status);
    }
    // What the failed ones took is back: 2000 held and 400 more fit.
    Outcome small;
    HttpRequest smallRequest = bounded.start(recordInto(server.url("/small"), small));
    ASSERT_TRUE(pumpUntil(loop, [&] { return small.ended(); }));
    EXPECT_EQ(small.status, 200);

    // A cancelled request gives its share back, and so does a completed one: each of these fits
    // only beside the one still held.
    held1Request.cancel();
    // With held1 gone, 1000 bytes are held and 1500 are free. The first round fits because the
    // cancel gave its share back; the second fits only if the first round did too, as 1000 + 1000
    // + 1000 would pass 2500.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Outcome whole;
        HttpRequest request = bounded.start(recordInto(server.url("/whole"), whole));
        ASSERT_TRUE(pumpUntil(loop, [&] { return whole.ended(); }));
        EXPECT_EQ(whole.status, 200);
        EXPECT_EQ(whole.body, bytesOf(body));
    }
    // The held request must still be running, or its share would have been free and the rounds
    // above would prove nothing.
    EXPECT_FALSE(held2.ended());
}

TEST_F(HttpClientTest, RunsManyRequestsAtOnce) {
    constexpr int count = 20;
    std::vector<std::string> bodies;
    // Sized up front and never grown, because each request's callbacks keep a reference to their
    // element and a reallocation would leave it dangling.
    std::vector<Outcome> outcomes(count);
    std::vector<HttpRequest> requests;
    for (int i = 0; i < count; ++i) {
        // Each body has its own length, from 40,000 to 59,000 bytes, and its own seed, so bytes
        // that end up with the wrong request cannot match.
        bodies.push_back(randomBody(40'000 + 1000 * i, 10 + i));
        std::string path = "/m" + std::to_string(i);
        server.setBody(path, bodies.back());
        // Slow enough that all of them are under way together.
        server.setFault(path, TestServer::Fault::trickle(8 * 1024, 5ms));
        requests.push_back(client->start(recordInto(server.url(path), outcomes[i])));
    }
    EXPECT_EQ(client->activeCount(), static_cast<std::size_t>(count));

    ASSERT_TRUE(pumpUntil(loop, [&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.ended(); });
    }));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i].status, 200);
        EXPECT_EQ(outcomes[i].body, bytesOf(bodies[i]));
    }
    EXPECT_EQ(client->activeCount(), 0u);
}

TEST_F(HttpClientTest, CancelEndsARequestWithoutAnyEvent) {
    server.setBody("/slow", randomBody(40'000, 5));
    server.setFault("/slow", TestServer::Fault::trickle(1000, 10ms));
    server.setBody("/small", randomBody(500, 6));

    // Cancelled from outside while it runs.
    Outcome cancelled;
    auto token = std::make_shared<int>(0);
    HttpRequestSpec spec = recordInto(server.url("/slow"), cancelled);
    // Replaces the recorder to carry the token, and records the reason without counting an end;
    // the test therefore checks failure separately from ends.
    spec.onFailure = [&cancelled, token](const std::string& reason) { cancelled.failure = reason; };
    std::weak_ptr<int> watch = token;
    token.reset();
    HttpRequest request = client->start(std::move(spec));
    ASSERT_TRUE(pumpUntil(loop, [&] { return !cancelled.progress.empty(); }));
    request.cancel();
    EXPECT_TRUE(watch.expired()) << "callbacks are released on cancel";
    EXPECT_EQ(client->activeCount(), 0u);
    // Remembered so that the check at the end can show that no progress came after the cancel,
    // although the loop was pumped further.
    std::size_t progressAtCancel = cancelled.progress.size();

    // Cancelled by its own progress handler, with the completion of a small body already queued.
    Outcome selfCancelled;
    HttpRequestSpec own = recordInto(server.url("/small"), selfCancelled);
    HttpRequest ownRequest;
    // The handler reaches its own request through ownRequest, which is filled in only when start()
    // returns. That works because start() reports nothing itself; the first event comes from the
    // loop, after the assignment.
    own.onProgress = [&](std::uint64_t loaded, std::uint64_t total) {
        selfCancelled.progress.emplace_back(loaded, total);
        ownRequest.cancel();
    };
    ownRequest = client->start(std::move(own));

    // A later request that completes shows that the loop went on past both.
    Outcome later;
    HttpRequest laterRequest = client->start(recordInto(server.url("/small"), later));
    // Both requests for /small have to reach the server before the result counts; otherwise the
    // self-cancelled one could look silent merely because it had not run yet.
    ASSERT_TRUE(pumpUntil(loop, [&] { return later.ended() && server.requestCount("/small") == 2; }));
    ASSERT_TRUE(pumpUntil(loop, [&] { return client->activeCount() == 0; }));

    EXPECT_EQ(cancelled.ends, 0);
    EXPECT_FALSE(cancelled.failure);
    EXPECT_EQ(cancelled.progress.size(), progressAtCancel);
    // Exactly one event: the one whose handler made the cancel. The completion that would have
    // followed must not arrive.
    EXPECT_EQ(selfCancelled.progress.size(), 1u);
    EXPECT_EQ(selfCancelled.ends, 0);
    EXPECT_FALSE(traced("http done " + server.url("/slow") + " 200 40000"));
}

TEST_F(HttpClientTest, DroppingTheHandleCancelsTheRequest) {
    server.setBody("/slow", randomBody(40'000, 23));
    server.setFault("/slow", TestServer::Fault::trickle(1000, 10ms));
    Outcome outcome;
    auto token = std::make_shared<int>(0);
    HttpRequestSpec spec = recordInto(server.url("/slow"), outcome);
    spec.onFailure = [&outcome, token](const std::string& reason) { outcome.failure = reason; };
    std::weak_ptr<int> watch = token;
    token.reset();
    {
        // The handle lives only in this block, and leaving the block is the cancel under test.
        HttpRequest request = client->start(std::move(spec));
        ASSERT_TRUE(pumpUntil(loop, [&] { return !outcome.progress.empty(); }));
        EXPECT_TRUE(request.active());
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(client->activeCount(), 0u);
    // One more poll followed by a delivery gives a late event the chance to appear, so the checks
    // below do not pass just because the loop stood still.
    loop.pollOnce(20ms);
    loop.deliverPosted();
    EXPECT_EQ(outcome.ends, 0);
    EXPECT_FALSE(outcome.failure);
}

// An option that curl refuses (here an address past its length limit) fails the request with
// curl's reason before anything is sent, rather than letting it run half set up.
TEST_F(HttpClientTest, AnOptionCurlRefusesFailsTheRequestBeforeItRuns) {
    Outcome outcome;
    // 9 << 20 is 9,437,184 characters, above the 8,000,000 that libcurl accepts for a string
    // option.
    HttpRequest request = client->start(recordInto(server.url("/" + std::string(9 << 20, 'a')), outcome));
    ASSERT_TRUE(pumpUntil(loop, [&] { return outcome.ended(); }));
    // 43 is curl's CURLE_BAD_FUNCTION_ARGUMENT, the code it gives for a string that is too long.
    EXPECT_EQ(outcome.failure, "curl-43");
    EXPECT_FALSE(outcome.status);
    EXPECT_EQ(server.requestCount("/" + std::string(9 << 20, 'a')), 0u);
}

// One turn of the loop reads a share of the bytes under way, not all that the socket holds: each
// progress event (one per turn at most) reports no more than about that share more.
TEST_F(HttpClientTest, OneTurnReadsAtMostItsShareOfTheBody) {
    const std::string body = randomBody(24 << 20, 24);
    server.setBody("/large", body);
    Outcome outcome;
    HttpRequest request = client->start(recordInto(server.url("/large"), outcome));
    ASSERT_TRUE(pumpUntil(loop, [&] { return outcome.ended(); }));
    ASSERT_EQ(outcome.body, bytesOf(body));
    std::uint64_t before = 0, largest = 0;
    for (const auto& [loaded, total] : outcome.progress) {
        // The growth since the previous event is what one turn has read. The values are unsigned,
        // so a count that fell would wrap to a huge step and fail the limit below.
        largest = std::max(largest, loaded - before);
        before = loaded;
    }
    // Twice the share is allowed, which leaves slack for a turn that reads somewhat past it.
    EXPECT_LE(largest, 2 * HttpClient::receiveBytesPerTurn);
    // The counterpart of the limit: if no step exceeds two shares, a body of 24 MiB needs at least
    // this many events.
    EXPECT_GE(outcome.progress.size(), body.size() / (2 * HttpClient::receiveBytesPerTurn));
}

// A sink that takes the first bytes and then has no room until the test gives it some.
class GatedSink : public BodySink {
public:
    explicit GatedSink(std::size_t takenBeforeFull) : room_(takenBeforeFull) {}

    // Takes a piece whole or not at all. With room for 65,536, a sink holding 60,000 refuses
    // 16,384 more and stays at 60,000, so the caller has to offer the same bytes again later.
    bool write(std::span<const std::uint8_t> bytes) override {
        if (!open_ && received.size() + bytes.size() > room_) {
            ++refusals;
            return false;
        }
        received.insert(received.end(), bytes.begin(), bytes.end());
        return true;
    }
    void setRoomCallback(std::function<void()> onRoom) override { onRoom_ = std::move(onRoom); }
    // Nothing is left to write out, so done runs at once, inside this call.
    void finish(std::function<void()> done) override { done(); }
    void abandon() override { abandoned = true; }

    // Needs setRoomCallback to have been called first, since calling an empty std::function
    // throws. The flag is set before the callback runs because the callback may write again
    // straight away and would otherwise be refused.
    void open() {
        open_ = true;
        onRoom_();
    }

    Bytes received;
    int refusals = 0;
    bool abandoned = false;

private:
    std::size_t room_;
    bool open_ = false;
    std::function<void()> onRoom_;
};

// A transfer whose sink is full waits, longer than the idle time-out, without losing a byte and
// without timing out, and goes on once the sink has room.
TEST_F(HttpClientTest, ATransferWaitsWhileItsSinkIsFullAndGoesOnWhenItHasRoom) {
    const std::string body = randomBody(1 << 20, 25);
    server.setBody("/movie", body);
    client->setIdleTimeout(300ms);
    auto sink = std::make_shared<GatedSink>(64 * 1024);
    Outcome outcome;
    HttpRequestSpec spec = recordInto(server.url("/movie"), outcome);
    spec.sink = sink;
    HttpRequest request = client->start(std::move(spec));
    ASSERT_TRUE(pumpUntil(loop, [&] { return sink->refusals > 0; }));
    std::size_t taken = sink->received.size();
    // The wait is expected to run out. Its 800 ms are more than twice the idle time-out of 300 ms,
    // so a pause that counted as idleness would have ended the request by now.
    ASSERT_FALSE(pumpUntil(
        loop, [&] { return outcome.ended(); }, 800ms));
    EXPECT_EQ(sink->received.size(), taken);

    sink->open();
    ASSERT_TRUE(pumpUntil(loop, [&] { return outcome.ended(); }));
    EXPECT_EQ(outcome.status, 200);
    EXPECT_TRUE(outcome.body.empty()) << "the body went to the sink";
    EXPECT_EQ(sink->received, bytesOf(body));
    EXPECT_EQ(outcome.progress.back(), Progress(body.size(), body.size()));
    EXPECT_FALSE(sink->abandoned);
}

TEST_F(HttpClientTest, DestroyingTheClientCancelsEverythingInFlight) {
    server.setBody("/stall", randomBody(50'000, 7));
    server.setFault("/stall", TestServer::Fault::stallAfter(1000));
    server.setBody("/trickle", randomBody(50'000, 8));
    server.setFault("/trickle", TestServer::Fault::trickle(1000, 10ms));
    std::vector<Outcome> outcomes(6);
    std::vector<HttpRequest> requests;
    auto token = std::make_shared<int>(0);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        // Odd indexes stall and even ones trickle, three of each, so the client is destroyed with
        // both silent and busy transfers under way.
        HttpRequestSpec spec = recordInto(server.url(i % 2 ? "/stall" : "/trickle"), outcomes[i]);
        // Each of the six callbacks holds a copy of the token, so the weak pointer expires only
        // when all of them have been released. The count in ends would reveal a failure reported
        // because of the destruction.
        spec.onFailure = [&outcome = outcomes[i], token](const std::string&) { ++outcome.ends; };
        requests.push_back(client->start(std::move(spec)));
    }
    std::weak_ptr<int> watch = token;
    token.reset();
    ASSERT_TRUE(pumpUntil(
        loop, [&] { return server.requestCount("/stall") == 3 && server.requestCount("/trickle") == 3; }));
    // Let bytes arrive without delivering their events, so that some are queued when the client goes.
    ASSERT_TRUE(pollUntil(loop, [&] { return loop.hasPosted(); }));

    // The handles in requests are still alive here and go only at the end of the test, so they
    // have to cope with outliving their client.
    client.reset();
    EXPECT_TRUE(watch.expired());
    // A timer left behind would later fire on behalf of a client that no longer exists.
    EXPECT_FALSE(loop.hasTimers());
    // Events queued before the client went are dropped when they come up.
    loop.deliverPosted();
    loop.pollOnce(20ms);
    for (const auto& outcome : outcomes)
        EXPECT_EQ(outcome.ends, 0);
}

TEST_F(HttpClientTest, ADownloadOutlivesThePageThatStartedIt) {
    // The page is held only by the request's callbacks, as a page turned away mid-download is.
    struct Page {
        Outcome* outcome = nullptr;
    };
    const std::string body = randomBody(80'000, 9);
    server.setBody("/movie", body);
    server.setFault("/movie", TestServer::Fault::trickle(16 * 1024, 5ms));
    Outcome outcome;
    auto page = std::make_shared<Page>(Page{&outcome});
    std::weak_ptr<Page> watch = page;
    HttpRequestSpec spec;
    spec.url = server.url("/movie");
    spec.onComplete = [page](int status, Bytes data) {
        page->outcome->status = status;
        page->outcome->body = std::move(data);
        ++page->outcome->ends;
    };
    HttpRequest request = client->start(std::move(spec));
    // From here on the callback's copy is the only owner of the page, so the page lives exactly as
    // long as the request keeps its callbacks.
    page.reset();

    // Expiry is the second way out: if the callbacks were dropped without a completion, the wait
    // ends at once and the body check fails, with no need to run into the time limit.
    ASSERT_TRUE(pumpUntil(loop, [&] { return outcome.ended() || watch.expired(); }));
    EXPECT_EQ(outcome.body, bytesOf(body));
    EXPECT_TRUE(watch.expired()) << "the page goes with the request's callbacks";
}

// Adds nothing to the fixture; it gives the loader tests a suite name of their own.
class UrlLoaderTest : public HttpClientTest {};

TEST_F(UrlLoaderTest, LoadsRawBytesWhileOnlyTheClientHoldsIt) {
    const std::string body = randomBody(120'000, 11);
    server.setBody("/Tulvaro/High/Aqsa/Aqsaa_001.swf", body);
    server.setFault("/Tulvaro/High/Aqsa/Aqsaa_001.swf", TestServer::Fault::trickle(32 * 1024, 5ms));
    std::vector<Progress> progress;
    std::optional<Bytes> received;
    std::weak_ptr<UrlLoader> watch;
    auto page = std::make_shared<int>(0);
    {
        // The local pointer goes at the end of this block while the load is still running, so what
        // keeps the loader alive afterwards cannot be the test.
        auto loader = UrlLoader::create(*client);
        watch = loader;
        loader->progress().add(page, "onProgress", [&](std::uint64_t loaded, std::uint64_t total) {
            progress.emplace_back(loaded, total);
        });
        // The bytes are stored in the test's own variable inside the handler, because the loader
        // is gone once the load has ended.
        loader->complete().add(page, "complete_handler",
                               [&](const UrlLoader& done) { received = done.data(); });
        loader->load(server.url("/Tulvaro/High/Aqsa/Aqsaa_001.swf"));
    }
    EXPECT_FALSE(watch.expired()) << "a loading loader is held by the client";

    ASSERT_TRUE(pumpUntil(loop, [&] { return received.has_value(); }));
    EXPECT_EQ(*received, bytesOf(body));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), Progress(body.size(), body.size()));
    EXPECT_TRUE(watch.expired()) << "released once the load has ended";
}

TEST_F(UrlLoaderTest, ReportsFailuresAndALoadReplacesTheOneUnderWay) {
    server.setBody("/first", randomBody(40'000, 12));
    server.setFault("/first", TestServer::Fault::trickle(1000, 10ms));
    server.setBody("/second", "second");
    server.setFault("/missing", TestServer::Fault::status(404));
    auto loader = UrlLoader::create(*client);
    std::vector<std::string> events;
    auto page = std::make_shared<int>(0);
    loader->complete().add(page, "complete_handler", [&](const UrlLoader& done) {
        events.push_back(std::string(done.data().begin(), done.data().end()));
    });
    loader->failure().add(page, "failed",
                          [&](const std::string& reason) { events.push_back("failed " + reason); });

    loader->load(server.url("/first"));
    // Waits until the first load has really reached the server, so that the second one replaces a
    // running request and not one still to be sent.
    ASSERT_TRUE(pumpUntil(loop, [&] { return server.requestCount("/first") == 1; }));
    loader->load(server.url("/second"));
    ASSERT_TRUE(pumpUntil(loop, [&] { return !events.empty(); }));

    // The same loader is used a third time, now after a finished load, and its handlers are still
    // attached.
    loader->load(server.url("/missing"));
    ASSERT_TRUE(pumpUntil(loop, [&] { return events.size() == 2; }));
    EXPECT_FALSE(loader->loading());
    // The full list also shows that the replaced load left no trace: neither its body nor a
    // failure for it was reported.
    EXPECT_EQ(events, (std::vector<std::string>{"second", "failed status-404"}));
    EXPECT_EQ(client->activeCount(), 0u);
}

} // namespace
