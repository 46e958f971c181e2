/*
 * Drives the event loop by hand: each loop test sets up tasks, timers or a watched pipe, calls
 * deliverPosted or pollOnce, and compares what ran. Timer and Notifier are handles, and destroying
 * one ends what it had registered with the loop. ListenerList is tested without a loop, since
 * dispatch calls the listeners directly.
 */
#include "runtime/loop/EventLoop.h"
#include "runtime/base/ListenerList.h"
#include "runtime/loop/Notifier.h"
#include "runtime/loop/Timer.h"

#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace tulvaro;
using namespace std::chrono_literals;

TEST(EventLoop, PostedTasksRunInOrderIncludingThoseTheyPost) {
    EventLoop loop;
    std::string order;
    loop.post([&] {
        order += 'a';
        loop.post([&] { order += 'c'; });
    });
    loop.post([&] { order += 'b'; });
    // The task posted during delivery joins the end of the queue and still counts in this call: a,
    // b, then c make 3.
    EXPECT_EQ(loop.deliverPosted(), 3u);
    EXPECT_EQ(order, "abc");
    EXPECT_FALSE(loop.hasPosted());
}

TEST(EventLoop, TimersFireOnceAndCancelledOnesNever) {
    EventLoop loop;
    int fired = 0;
    // Each callback adds a different amount, so a total of 1 also shows that neither the stopped
    // timer (100) nor the one never started (1000) ran.
    Timer once(loop, [&] { ++fired; });
    once.start(0ms);
    Timer cancelled(loop, [&] { fired += 100; });
    cancelled.start(0ms);
    cancelled.stop();
    Timer neverArmed(loop, [&] { fired += 1000; });
    neverArmed.stop();
    EXPECT_TRUE(loop.pollOnce(50ms));
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(loop.pollOnce(0ms));
    EXPECT_EQ(fired, 1);
}

TEST(EventLoop, WatchedPipeReportsReadable) {
    EventLoop loop;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    bool readable = false;
    {
        // The inner block ends the watch before the descriptors are closed.
        Notifier notifier(loop, fds[0], true, false, [&](bool r, bool) { readable = r; });
        EXPECT_FALSE(loop.pollOnce(0ms));
        ASSERT_EQ(::write(fds[1], "x", 1), 1);
        EXPECT_TRUE(loop.pollOnce(100ms));
        EXPECT_TRUE(readable);
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(ListenerList, IdentityIsOwnerAndName) {
    ListenerList<int> list;
    auto owner = std::make_shared<int>(0);
    auto other = std::make_shared<int>(0);
    int calls = 0;
    EXPECT_TRUE(list.add(owner, "onTap", [&](int) { ++calls; }));
    // The same owner and name again is refused and the first callback stays. Replacing it would
    // make the first dispatch total 101, and keeping both 102, instead of 2.
    EXPECT_FALSE(list.add(owner, "onTap", [&](int) { calls += 100; }));
    EXPECT_TRUE(list.add(other, "onTap", [&](int) { ++calls; }));
    EXPECT_FALSE(list.remove(owner.get(), "missing"));
    list.dispatch(1);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(list.remove(owner.get(), "onTap"));
    list.dispatch(1);
    EXPECT_EQ(calls, 3);
}

TEST(ListenerList, RemovedDuringDispatchDoesNotRunAndDeadOwnersDrop) {
    ListenerList<> list;
    auto a = std::make_shared<int>(0);
    auto b = std::make_shared<int>(0);
    std::string order;
    list.add(a, "first", [&] {
        order += '1';
        list.remove(b.get(), "second");
        list.add(a, "third", [&] { order += '3'; });
    });
    list.add(b, "second", [&] { order += '2'; });
    // The second listener is removed before its turn, and the third, added during the dispatch,
    // waits for the next one.
    list.dispatch();
    EXPECT_EQ(order, "1");
    {
        auto gone = std::make_shared<int>(0);
        list.add(gone, "ghost", [&] { order += 'g'; });
    }
    list.dispatch();
    // The second dispatch appends 1 and 3. Adding "third" again changes nothing, and "ghost" is
    // dropped because its owner is gone, which leaves two listeners.
    EXPECT_EQ(order, "113");
    EXPECT_EQ(list.size(), 2u);
}

TEST(EventLoop, ATimerArmedAlreadyDueByATimerWaitsForTheNextPass) {
    EventLoop loop;
    int runs = 0;
    Timer timer(loop, [&] {
        ++runs;
        // Already due, yet held over to the next pass. Otherwise a timer that rearms itself with
        // 0ms would keep pollOnce from returning.
        timer.start(0ms);
    });
    timer.start(0ms);
    loop.pollOnce(0ms);
    EXPECT_EQ(runs, 1);
    loop.pollOnce(0ms);
    EXPECT_EQ(runs, 2);
}

// A watch or timer that its own callback drops ends there, and the callback still runs to its end.
TEST(EventLoop, HandlesDroppedByTheirOwnCallbackEndWhatTheyHeld) {
    EventLoop loop;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    std::string order;
    std::optional<Notifier> notifier;
    std::optional<Timer> timer;
    notifier.emplace(loop, fds[0], true, false, [&](bool, bool) {
        // This destroys the Notifier whose callback is running. The next line still uses a
        // capture, so the callback itself has to live until it returns.
        notifier.reset();
        order += 'n';
    });
    timer.emplace(loop, [&] {
        timer.reset();
        order += 't';
    });
    timer->start(0ms);
    EXPECT_TRUE(loop.pollOnce(100ms));
    // Both were ready in one pass, and the watch ran before the timer.
    EXPECT_EQ(order, "nt");
    EXPECT_FALSE(loop.hasTimers());
    // The pipe is still readable, but nothing watches it any more.
    EXPECT_FALSE(loop.pollOnce(0ms));
    EXPECT_EQ(order, "nt");
    ::close(fds[0]);
    ::close(fds[1]);
}
