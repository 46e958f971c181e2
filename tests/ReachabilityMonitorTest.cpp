/*
 * Runs a reachability monitor against a local test server and checks what its status event
 * reports, how often it comes and who is kept alive meanwhile. A test sets the server's answer,
 * registers handlers by owner and name, calls start and pumps the loop until the expected effect
 * shows. Weak pointers show that a running probe holds both the owners and the monitor, and that
 * the answer, a stop or the client's destruction lets go of them.
 */
#include "runtime/net/ReachabilityMonitor.h"
#include "runtime/base/Trace.h"
#include "runtime/net/HttpClient.h"
#include "tests/support/TestServer.h"
#include "tests/support/TraceCapture.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tulvaro;
using namespace tulvaro::test;
using namespace std::chrono_literals;

namespace {

// Members build on those above them: the client takes the loop and the tracer, the monitor takes
// the server's address and the client. Destruction runs in reverse, so the client goes before the
// loop it uses. Client and monitor sit behind pointers because some tests drop them early.
class ReachabilityMonitorTest : public ::testing::Test {
protected:
    EventLoop loop;
    TestServer server;
    Trace tracer;
    test::TraceCapture trace{tracer};
    std::unique_ptr<HttpClient> client = std::make_unique<HttpClient>(loop, tracer);
    std::shared_ptr<ReachabilityMonitor> monitor = ReachabilityMonitor::create(server.url("/probe"), *client);
};

TEST_F(ReachabilityMonitorTest, ReportsWhetherTheAddressAnswersInTime) {
    // With `refused` set the probe goes to a port where nothing listens, and `prepare` has no
    // bearing on the result. `available` is expected in three places: the event, the monitor's own
    // state and the trace.
    struct Case {
        const char* name;
        std::function<void(TestServer&)> prepare;
        bool refused;
        bool available;
    };
    // Redirects of a probe may lead anywhere, unlike those of a download.
    TestServer elsewhere;
    elsewhere.setBody("/page", "a public page");
    // The redirect case captures this string by reference, so it has to outlive the loop over the
    // cases, as does the server behind it.
    const std::string elsewherePage = "http://localhost:" + std::to_string(elsewhere.port()) + "/page";
    const std::vector<Case> cases = {
        {"answers ok", [](TestServer& s) { s.setProbeAnswer(TestServer::ProbeAnswer::Ok); }, false, true},
        {"redirected to ok",
         [](TestServer& s) { s.setFault("/probe", TestServer::Fault::redirect("/page")); }, false, true},
        {"redirected to another host and port",
         [&](TestServer& s) { s.setFault("/probe", TestServer::Fault::redirect(elsewherePage)); }, false,
         true},
        {"answers 503", [](TestServer& s) { s.setProbeAnswer(TestServer::ProbeAnswer::Unavailable); }, false,
         false},
        {"answers 404", [](TestServer& s) { s.setFault("/probe", TestServer::Fault::status(404)); }, false,
         false},
        {"never answers", [](TestServer& s) { s.setProbeAnswer(TestServer::ProbeAnswer::Silent); }, false,
         false},
        {"nothing listens", [](TestServer&) {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each case keeps a fault or probe answer set by one from reaching the next.
        TestServer caseServer;
        caseServer.setBody("/page", "a public page");
        c.prepare(caseServer);
        std::string address = c.refused
                                  ? "http://127.0.0.1:" + std::to_string(TestServer::unusedPort()) + "/probe"
                                  : caseServer.url("/probe");
        auto probe = ReachabilityMonitor::create(address, *client);
        // A silent server is given up only when this runs out, so it is short and set before
        // start.
        probe->setTimeout(300ms);
        auto owner = std::make_shared<int>(0);
        std::vector<bool> events;
        probe->status().add(owner, "netConnectivity", [&](bool available) { events.push_back(available); });
        // The cases share one capture. Clearing it leaves just this probe's line for the exact
        // comparison below.
        trace.clear();
        probe->start();
        EXPECT_TRUE(probe->probing());

        ASSERT_TRUE(pumpUntil(loop, [&] { return !events.empty(); }));
        EXPECT_EQ(events, std::vector<bool>{c.available});
        EXPECT_EQ(probe->available(), c.available);
        // The probe is over once its event has been delivered, so state and event agree here.
        EXPECT_FALSE(probe->probing());
        // The failures all trace the same line whatever the cause, and a redirected probe is
        // traced under the address first asked, not the one it ended at.
        EXPECT_EQ(trace, std::vector<std::string>{"probe " + address +
                                                  (c.available ? " available" : " unavailable")});
    }
}

TEST_F(ReachabilityMonitorTest, OneStatusEventAnswersEveryStartWhileAProbeRuns) {
    auto page = std::make_shared<int>(0);
    std::string order;
    monitor->status().add(page, "netConnectivity", [&](bool) { order += 'a'; });
    monitor->start();
    // Added after the start but before the answer, this handler shares the event of the running
    // probe. The second start joins that probe too, hence one request below.
    monitor->status().add(page, "netConnectivity2", [&](bool) { order += 'b'; });
    monitor->start();

    // Waiting for the probe's end as well matters: a start made while it still ran would be
    // absorbed by it.
    ASSERT_TRUE(pumpUntil(loop, [&] { return order.size() >= 2 && !monitor->probing(); }));
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(server.requestCount("/probe"), 1u);

    // The next start is a new probe with an event of its own; nothing of the first is left over.
    monitor->start();
    ASSERT_TRUE(pumpUntil(loop, [&] { return order.size() >= 4; }));
    EXPECT_EQ(order, "abab");
    EXPECT_EQ(server.requestCount("/probe"), 2u);
}

TEST_F(ReachabilityMonitorTest, AHandlerThatStartsTheMonitorAgainGetsASecondEvent) {
    auto page = std::make_shared<int>(0);
    int events = 0;
    monitor->status().add(page, "netConnectivity", [&](bool) {
        // Restarting on the first event alone keeps this from going round for ever. The start is
        // not absorbed, since the first probe no longer counts as running when its handlers are
        // called.
        if (++events == 1)
            monitor->start();
    });
    monitor->start();
    ASSERT_TRUE(pumpUntil(
        loop, [&] { return events == 2; }, 5s));
    EXPECT_EQ(server.requestCount("/probe"), 2u);
}

TEST_F(ReachabilityMonitorTest, StopEndsTheProbeWithoutAnEventAndLetsGoOfTheOwners) {
    std::vector<bool> events;
    std::weak_ptr<int> watch;
    {
        auto page = std::make_shared<int>(0);
        watch = page;
        monitor->status().add(page, "netConnectivity", [&](bool available) { events.push_back(available); });
        monitor->start();
    }
    // The answer is on its way when the monitor is stopped.
    ASSERT_TRUE(pollUntil(loop, [&] { return server.requestCount("/probe") == 1; }));
    // Makes sure that the stop meets a probe still under way; after the answer it would prove
    // nothing.
    ASSERT_TRUE(monitor->probing());
    monitor->stop();
    EXPECT_FALSE(monitor->probing());
    EXPECT_TRUE(watch.expired()) << "the stopped probe holds the page no more";

    auto page = std::make_shared<int>(0);
    monitor->status().add(page, "netConnectivity", [&](bool available) { events.push_back(available); });
    monitor->start();
    ASSERT_TRUE(pumpUntil(loop, [&] { return !events.empty() && !monitor->probing(); }));
    // A single true shows that the stopped probe's answer did not arrive late. The server still
    // counts two requests, as the first had reached it before the stop.
    EXPECT_EQ(events, std::vector<bool>{true});
    EXPECT_EQ(server.requestCount("/probe"), 2u);
}

TEST_F(ReachabilityMonitorTest, EveryHandlerRunsInOrderOfAddingEvenWhenTheFirstRemovesItselfAndStops) {
    auto page = std::make_shared<int>(0);
    std::string order;
    monitor->status().add(page, "netConnectivity", [&](bool) {
        order += '1';
        // Removing and stopping in the middle of the event does not cut it short: the two later
        // handlers still run. The removal shows in the next round, where "123" grows by "23" only.
        monitor->status().remove(page.get(), "netConnectivity");
        monitor->stop();
    });
    monitor->status().add(page, "netConnectivity2", [&](bool) { order += '2'; });
    // The name differs from the one above by its last letter, which makes it a registration of its
    // own.
    monitor->status().add(page, "netConnectivityy", [&](bool) { order += '3'; });
    monitor->start();
    ASSERT_TRUE(pumpUntil(loop, [&] { return order.size() >= 3; }));
    EXPECT_EQ(order, "123");

    monitor->start();
    ASSERT_TRUE(pumpUntil(loop, [&] { return order.size() >= 5; }));
    EXPECT_EQ(order, "12323");
}

TEST_F(ReachabilityMonitorTest, APageDroppedWhileItsProbeRunsStillHearsTheAnswer) {
    // A page owns its monitor, as a content page does; only the probe holds the page meanwhile.
    struct Page {
        std::shared_ptr<ReachabilityMonitor> monitor;
    };
    server.setProbeAnswer(TestServer::ProbeAnswer::Unavailable);
    std::vector<std::string> heard;
    std::weak_ptr<Page> watchPage;
    std::weak_ptr<Page> watchLatePage;
    // Has to be taken before the move below, which leaves the fixture's pointer empty.
    std::weak_ptr<ReachabilityMonitor> watchMonitor = monitor;
    {
        auto page = std::make_shared<Page>(Page{std::move(monitor)});
        auto latePage = std::make_shared<Page>(Page{page->monitor});
        watchPage = page;
        watchLatePage = latePage;
        // The raw pointer avoids a cycle: a shared one would have the page own the monitor, the
        // monitor its handler and the handler the page. It stays valid because the probe holds the
        // page until the answer is delivered.
        page->monitor->status().add(page, "netConnectivity", [&heard, raw = page.get()](bool available) {
            heard.push_back(std::string("page ") + (available ? "available" : "unavailable"));
            raw->monitor->status().remove(raw, "netConnectivity");
            raw->monitor->stop();
        });
        page->monitor->start();
        // Added while the probe runs: held by the probe too.
        latePage->monitor->status().add(latePage, "netConnectivity", [&heard](bool available) {
            heard.push_back(available ? "late yes" : "late no");
        });
    }
    // The test's own strong pointers ended with the scope, so what is alive now is held by the
    // probe.
    EXPECT_FALSE(watchPage.expired());
    EXPECT_FALSE(watchMonitor.expired());

    ASSERT_TRUE(pumpUntil(loop, [&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (std::vector<std::string>{"page unavailable", "late no"}));
    EXPECT_TRUE(watchPage.expired());
    EXPECT_TRUE(watchLatePage.expired());
    EXPECT_TRUE(watchMonitor.expired()) << "page, probe and monitor hold no cycle once the answer is in";
}

TEST_F(ReachabilityMonitorTest, HandlersAreHeldOnceByOwnerAndNameAndWeaklyBetweenProbes) {
    auto page = std::make_shared<int>(0);
    auto otherPage = std::make_shared<int>(0);
    std::string order;
    EXPECT_TRUE(monitor->status().add(page, "netConnectivity", [&](bool) { order += 'a'; }));
    // The same owner and name again is refused and 'a' stays. The next line passes with the same
    // name because its owner differs.
    EXPECT_FALSE(monitor->status().add(page, "netConnectivity", [&](bool) { order += 'X'; }));
    EXPECT_TRUE(monitor->status().add(otherPage, "netConnectivity", [&](bool) { order += 'b'; }));
    {
        auto goneBeforeStart = std::make_shared<int>(0);
        monitor->status().add(goneBeforeStart, "netConnectivity", [&](bool) { order += 'G'; });
    }
    monitor->start();
    // Waiting for the probe's end, not for two events, lets a stray 'X' or 'G' show up in the
    // string.
    ASSERT_TRUE(pumpUntil(loop, [&] { return !monitor->probing(); }));
    EXPECT_EQ(order, "ab");
}

TEST_F(ReachabilityMonitorTest, ClientGoingEndsTheProbeAndReleasesWhatItHeld) {
    // With no answer coming, it is the client's destruction that ends the probe.
    server.setProbeAnswer(TestServer::ProbeAnswer::Silent);
    bool heard = false;
    std::weak_ptr<int> watchPage;
    std::weak_ptr<ReachabilityMonitor> watchMonitor = monitor;
    {
        auto page = std::make_shared<int>(0);
        watchPage = page;
        monitor->status().add(page, "netConnectivity", [&](bool) { heard = true; });
        monitor->start();
    }
    // From here the probe alone keeps the monitor alive, as the check after the request shows.
    monitor.reset();
    ASSERT_TRUE(pumpUntil(loop, [&] { return server.requestCount("/probe") == 1; }));
    EXPECT_FALSE(watchMonitor.expired());

    client.reset();
    EXPECT_TRUE(watchPage.expired());
    EXPECT_TRUE(watchMonitor.expired());
    // The loop outlives the client, so anything still queued would be delivered now and set
    // `heard`.
    loop.deliverPosted();
    EXPECT_FALSE(heard);
}

} // namespace
