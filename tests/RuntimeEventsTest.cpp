/*
 * Drives the runtime's events directly, with taps, swipes, keys and activations dispatched by the
 * tests, and compares what the handlers logged with an expected string. Handlers append to the
 * fixture's log, and takeLog joins and empties it, so a check covers just what happened since the
 * one before; captured traces are read in the same way. Registrations are known by owner and name
 * and hold the owner weakly, which is why the fixture keeps one shared owner for the length of a
 * test. Queued work, such as a permission answer, reaches its handler when the loop is pumped,
 * neither during the request nor during a tick.
 */
#include "runtime/base/Trace.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/SimpleButton.h"
#include "runtime/display/Stage.h"
#include "runtime/platform/Application.h"
#include "runtime/platform/PermissionFile.h"
#include "runtime/platform/Runtime.h"
#include "runtime/platform/SoundMixer.h"
#include "tests/support/Box.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tulvaro;
using namespace std::chrono_literals;

namespace {

using test::Box;
using test::box;

// Puts the separator before a line only when something is already in the result: "a" and "b" give
// "a | b", and no lines give "". An expected "" therefore means that nothing was logged.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += (out.empty() ? "" : " | ") + line;
    return out;
}

// The stage reference and the trace capture both come from the runtime, so they are declared after
// it; the capture is then also destroyed before the trace it listens to.
class RuntimeEvents : public ::testing::Test {
protected:
    // Logs "object.handler" and the tap's target.
    void onTap(DisplayObject& object, const std::string& handler) {
        // The handler keeps a reference, so the object must live as long as it can be tapped. The
        // name is read at the tap. The part before the dot is where the handler sits, the part
        // after @ is what was tapped: "inner.any@h1" is the handler of inner for a tap on h1.
        object.taps().add(owner, handler, [this, &object, handler](const TapEvent& event) {
            log.push_back(object.name() + "." + handler + "@" + event.target->name());
        });
    }
    void onSwipe(DisplayObject& object, const std::string& handler) {
        // Logs the offsets and no target, as in "leaf.s 0,-1". The reference to the object is kept
        // as in onTap.
        object.swipes().add(owner, handler, [this, &object, handler](const SwipeEvent& event) {
            log.push_back(object.name() + "." + handler + " " + std::to_string(event.offsetX) + "," +
                          std::to_string(event.offsetY));
        });
    }

    std::string takeLog() {
        std::string out = joined(log);
        log.clear();
        return out;
    }
    std::string takeTraces() { return traces.take(); }

    Runtime runtime;
    Stage& stage = runtime.stage();
    // Keeps the fixture's registrations alive; without a living owner they would be dropped.
    std::shared_ptr<void> owner = std::make_shared<int>(0);
    std::vector<std::string> log;
    test::TraceCapture traces{runtime.trace()};
};

TEST_F(RuntimeEvents, TapsTravelUpToTheStageWhoseHandlersRunLast) {
    auto outer = box("outer");
    auto inner = box("inner");
    auto button = DisplayObject::make<SimpleButton>();
    button->setName("h1");
    inner->addChild(button);
    outer->addChild(inner);
    stage.addChild(outer);
    onTap(stage, "arm");
    onTap(*button, "clickM");
    onTap(*inner, "any");
    onTap(*button, "second");

    // The stage's handler was added first and still runs last: the tap goes from the target up
    // through its parents. On one object, handlers run in the order of adding, so clickM comes
    // before second.
    stage.tap(button.get());
    EXPECT_EQ(takeLog(), "h1.clickM@h1 | h1.second@h1 | inner.any@h1 | stage.arm@h1");
    stage.tap(inner.get());
    EXPECT_EQ(takeLog(), "inner.any@inner | stage.arm@inner");
    // With no target the stage itself counts as the thing tapped.
    stage.tap(nullptr);
    EXPECT_EQ(takeLog(), "stage.arm@stage");
}

TEST_F(RuntimeEvents, AHandlerIsKnownByItsOwnerAndName) {
    auto button = DisplayObject::make<SimpleButton>();
    button->setName("dl1");
    stage.addChild(button);
    auto other = std::make_shared<int>(0);
    onTap(*button, "showQuality1");
    // The second registration of the same pair is ignored; the first handler stays.
    EXPECT_FALSE(
        button->taps().add(owner, "showQuality1", [this](const TapEvent&) { log.push_back("again"); }));
    EXPECT_TRUE(
        button->taps().add(other, "showQuality1", [this](const TapEvent&) { log.push_back("other"); }));
    // Both halves of the pair must match. Here the name is wrong, and on the next line the owner
    // is one that never registered, so nothing is removed.
    EXPECT_FALSE(button->taps().remove(owner.get(), "clickM"));
    EXPECT_FALSE(button->taps().remove(&stage, "showQuality1"));
    stage.tap(button.get());
    EXPECT_EQ(takeLog(), "dl1.showQuality1@dl1 | other");

    // Removing one owner's handler leaves the other's of the same name, so the name is still
    // listed.
    EXPECT_TRUE(button->taps().remove(owner.get(), "showQuality1"));
    stage.tap(button.get());
    EXPECT_EQ(takeLog(), "other");
    EXPECT_EQ(button->taps().names(), std::vector<std::string>{"showQuality1"});
}

TEST_F(RuntimeEvents, HiddenOrAbsentTargetsLetTapsAndSwipesLandOnTheStage) {
    // LeafHidden and ContainerHidden differ in whose flag is cleared. In the second the leaf's own
    // flag stays set, so visibility has to be judged along all its parents.
    enum class Where { Shown, LeafHidden, ContainerHidden, OffStage };
    struct Case {
        const char* what;
        Where where;
        const char* taps;
        const char* swipes;
    };
    const Case cases[] = {
        {"shown", Where::Shown, "leaf.t@leaf | pager.t@leaf | stage.t@leaf",
         "leaf.s 0,-1 | pager.s 0,-1 | stage.s 0,-1"},
        {"hidden itself", Where::LeafHidden, "stage.t@stage", "stage.s 0,-1"},
        {"inside a hidden container", Where::ContainerHidden, "stage.t@stage", "stage.s 0,-1"},
        {"off the stage", Where::OffStage, "stage.t@stage", "stage.s 0,-1"},
    };
    // Swipes reach no handler before this is set. The stage's handlers are added once, outside the
    // loop, while pager and leaf are new objects in each case and need theirs again.
    stage.touchInput().setGestureMode();
    onTap(stage, "t");
    onSwipe(stage, "s");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto pager = box("pager");
        auto leaf = box("leaf");
        pager->addChild(leaf);
        if (c.where != Where::OffStage)
            stage.addChild(pager);
        leaf->setVisible(c.where != Where::LeafHidden);
        pager->setVisible(c.where != Where::ContainerHidden);
        onTap(*leaf, "t");
        onTap(*pager, "t");
        onSwipe(*leaf, "s");
        onSwipe(*pager, "s");

        stage.tap(leaf.get());
        EXPECT_EQ(takeLog(), c.taps);
        // An unreachable leaf does not lose the swipe: it lands on the stage, and the pager hears
        // nothing even where it is itself visible.
        stage.swipe(leaf.get(), SwipeEvent{0, -1});
        EXPECT_EQ(takeLog(), c.swipes);
        // Clears the stage for the next case. In the off-stage case this names an object the stage
        // never had.
        stage.removeChild(pager.get());
    }
}

TEST_F(RuntimeEvents, SwipesReachReceiversOnlyInGestureMode) {
    auto area = box("aa");
    stage.addChild(area);
    onSwipe(*area, "swipe");
    // Guards the premise: had the mode been on from the start, the empty log below would be a
    // failure of another kind.
    ASSERT_FALSE(stage.touchInput().gestureMode());
    stage.swipe(area.get(), SwipeEvent{0, -1});
    EXPECT_EQ(takeLog(), "");

    stage.touchInput().setGestureMode();
    const SwipeEvent swipes[] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}};
    for (const auto& swipe : swipes)
        stage.swipe(area.get(), swipe);
    // Just the four swipes made since the mode was set are here; the earlier one was dropped, not
    // kept for later.
    EXPECT_EQ(takeLog(), "aa.swipe 0,-1 | aa.swipe 0,1 | aa.swipe 1,0 | aa.swipe -1,0");
    // Taps are not affected by the mode.
    onTap(*area, "tap");
    stage.tap(area.get());
    EXPECT_EQ(takeLog(), "aa.tap@aa");
}

TEST_F(RuntimeEvents, TheSwipeReceiverIsTheTopmostVisibleObjectWithAHandler) {
    // The three sets name objects of the tree below: those given a swipe handler, those made
    // invisible and those whose handler's owner is let go. The expected receiver falls back to the
    // stage when no object qualifies.
    struct Case {
        const char* what;
        std::set<std::string> handlers;
        std::set<std::string> hidden;
        std::set<std::string> goneOwners;
        const char* receiver;
    };
    // stage: [a: [a1, a2], b: [b1]]
    const Case cases[] = {
        {"none", {}, {}, {}, "stage"},
        {"one, deep", {"a1"}, {}, {}, "a1"},
        {"the later sibling", {"a1", "a2"}, {}, {}, "a2"},
        {"a child above its parent", {"a", "a1"}, {}, {}, "a1"},
        {"a later branch above an earlier one", {"a2", "b"}, {}, {}, "b"},
        {"inside the later branch", {"a2", "b1"}, {}, {}, "b1"},
        {"the topmost is hidden", {"a2", "b"}, {"b"}, {}, "a2"},
        {"inside a hidden container", {"a1", "b1"}, {"b"}, {}, "a1"},
        {"the only one hidden away", {"a1"}, {"a"}, {}, "stage"},
        {"one whose owner is gone", {"a1", "b"}, {}, {"b"}, "a1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::shared_ptr<Box>> objects;
        for (const char* name : {"a", "a1", "a2", "b", "b1"})
            objects[name] = box(name);
        // The order of adding decides what is on top: a2 lies above a1, and b with its child above
        // the whole of a.
        objects["a"]->addChild(objects["a1"]);
        objects["a"]->addChild(objects["a2"]);
        objects["b"]->addChild(objects["b1"]);
        stage.addChild(objects["a"]);
        stage.addChild(objects["b"]);
        // Holds the owners for the length of the case. One named in goneOwners is not stored, so
        // it dies at the end of its turn and leaves a registration with a dead owner behind.
        std::vector<std::shared_ptr<void>> owners;
        for (const auto& name : c.handlers) {
            auto handlerOwner = std::make_shared<int>(0);
            objects[name]->swipes().add(handlerOwner, "swipe", [](const SwipeEvent&) {});
            if (!c.goneOwners.contains(name))
                owners.push_back(handlerOwner);
        }
        for (const auto& name : c.hidden)
            objects[name]->setVisible(false);

        // With handlers on a1 and b1 and b hidden, b1 is higher and its own flag is set, but its
        // container rules it out and a1 is found. A dead owner rules out b in the same way in the
        // last case.
        EXPECT_EQ(stage.swipeReceiverAtTop()->name(), c.receiver);
        stage.removeChildren();
    }
}

TEST_F(RuntimeEvents, RegistrationsWhoseOwnerIsGoneAreDropped) {
    auto button = DisplayObject::make<SimpleButton>();
    button->setName("h1");
    stage.addChild(button);
    {
        auto page = std::make_shared<int>(0);
        button->taps().add(page, "clickM", [this](const TapEvent&) { log.push_back("old page"); });
    }
    // The registration no longer counts as soon as the page is gone, before a tap or another add
    // has had a chance to sweep it out.
    EXPECT_TRUE(button->taps().empty());
    stage.tap(button.get());
    EXPECT_EQ(takeLog(), "");

    // A page made afresh often lands where the old one was; its registration is a new one, not a
    // repeat of the old page's.
    static int sameAddress = 0;
    auto oldPage = std::make_shared<int>(0);
    // This shared_ptr constructor takes the lifetime of oldPage but points at sameAddress. The two
    // registrations thus show the same address and name with different lifetimes, which a real
    // allocator would produce only by chance.
    button->taps().add(std::shared_ptr<void>(oldPage, &sameAddress), "clickM",
                       [this](const TapEvent&) { log.push_back("old page"); });
    oldPage.reset();
    auto newPage = std::make_shared<int>(0);
    // Comparing addresses alone would take this for a repeat and return false. The old entry is
    // replaced, not joined, hence the size of 1.
    EXPECT_TRUE(button->taps().add(std::shared_ptr<void>(newPage, &sameAddress), "clickM",
                                   [this](const TapEvent&) { log.push_back("new page"); }));
    stage.tap(button.get());
    EXPECT_EQ(takeLog(), "new page");
    EXPECT_EQ(button->taps().size(), 1u);
}

TEST_F(RuntimeEvents, AddedToStageFiresForTheWholeSubtreeWhenItArrives) {
    // Keeps a reference to the object, so the object must outlive its chance to arrive on the
    // stage.
    auto logArrival = [this](DisplayObject& object) {
        object.addedToStage().add(owner, "added", [this, &object] { log.push_back(object.name()); });
    };
    auto menu = box("menu");
    auto pager = box("pager");
    auto strip = box("strip");
    pager->addChild(strip);
    menu->addChild(pager);
    for (DisplayObject* object : std::initializer_list<DisplayObject*>{menu.get(), pager.get(), strip.get()})
        logArrival(*object);
    EXPECT_EQ(takeLog(), "");

    // Parents are told before their children, from the object added downwards.
    stage.addChild(menu);
    EXPECT_EQ(takeLog(), "menu | pager | strip");

    // Into a container already on the stage.
    auto late = box("late");
    logArrival(*late);
    strip->addChild(late);
    EXPECT_EQ(takeLog(), "late");

    // Into one that is off the stage: nothing until that one arrives.
    auto loose = box("loose");
    auto child = box("child");
    // Only the child gets a handler, so the arrival of its container leaves no entry of its own
    // below.
    logArrival(*child);
    loose->addChild(child);
    EXPECT_EQ(takeLog(), "");
    stage.addChild(loose);
    EXPECT_EQ(takeLog(), "child");

    // A handler that adds to its own object as it arrives: the new child arrives once.
    auto loader = box("loader");
    auto content = box("content");
    logArrival(*content);
    // The content joins while the loader's own arrival is still being announced. It could be told
    // twice, once for this addChild and once by the walk through the loader's children; a single
    // entry shows that it is not.
    loader->addedToStage().add(owner, "onStage", [&] { loader->addChild(content); });
    stage.addChild(loader);
    EXPECT_EQ(takeLog(), "content");

    // An instance the timeline makes while its clip is on the stage.
    class Page : public MovieClip {
    public:
        explicit Page(std::function<std::shared_ptr<DisplayObject>()> factory) : MovieClip("Page", 2) {
            place("mc", 2, 2, std::move(factory));
        }
    };
    auto page = DisplayObject::make<Page>([&] {
        // The handler is attached inside the factory, before the clip gets the instance, so that
        // it is there when the arrival is announced. Nothing is logged when the page itself
        // arrives; that happens on reaching frame 2.
        auto mc = box("mc");
        logArrival(*mc);
        return mc;
    });
    stage.addChild(page);
    EXPECT_EQ(takeLog(), "");
    page->gotoAndStop(2);
    EXPECT_EQ(takeLog(), "mc");
}

TEST_F(RuntimeEvents, ApplicationActivationKeysIdleModeAndExit) {
    Application& app = runtime.application();
    // As the launcher wires it: stay awake on every activation, leave on the back key.
    app.activate().add(owner, "onActivate", [&] { app.setIdleMode(IdleMode::KeepAwake); });
    app.deactivate().add(owner, "onDeactivate", [this] { log.push_back("deactivated"); });
    // Logs each key but leaves only on Back, so the ordinary key sent first must not ask for an
    // exit.
    app.keyDown().add(owner, "onKey", [&](const KeyEvent& key) {
        log.push_back("key " + std::to_string(key.keyCode));
        if (key.keyCode == Keyboard::Back)
            app.exit();
    });
    EXPECT_EQ(app.idleMode(), IdleMode::Normal);

    app.dispatchActivate();
    EXPECT_EQ(app.idleMode(), IdleMode::KeepAwake);
    EXPECT_EQ(takeTraces(), "idle keep-awake");
    app.dispatchDeactivate();
    app.dispatchActivate();
    // The mode was already KeepAwake, yet setting it again is traced. That makes the line proof
    // that the handler ran on the second activation as well.
    EXPECT_EQ(takeTraces(), "idle keep-awake");

    app.dispatchKeyDown(65);
    EXPECT_FALSE(app.exitRequested());
    app.dispatchKeyDown(Keyboard::Back);
    EXPECT_TRUE(app.exitRequested());
    EXPECT_EQ(takeLog(), "deactivated | key 65 | key " + std::to_string(Keyboard::Back));
    // Exit is asked for once; asking again changes nothing.
    app.exit();
    // Exit was asked for twice, by the Back key and by the direct call, and is traced once.
    EXPECT_EQ(takeTraces(), "exit");

    app.setIdleMode(IdleMode::Normal);
    EXPECT_EQ(takeTraces(), "idle normal");
}

TEST_F(RuntimeEvents, ApplicationRegistrationsAreWeak) {
    Application& app = runtime.application();
    auto launcher = std::make_shared<int>(0);
    app.activate().add(launcher, "onActivate", [this] { log.push_back("activate"); });
    app.keyDown().add(launcher, "onKey", [this](const KeyEvent&) { log.push_back("key"); });
    app.dispatchActivate();
    // Nothing is removed by hand. Losing the owner is enough to silence both handlers, so only the
    // first activation is logged.
    launcher.reset();
    app.dispatchActivate();
    app.dispatchKeyDown(Keyboard::Back);
    EXPECT_EQ(takeLog(), "activate");
    EXPECT_TRUE(app.activate().empty());
}

TEST_F(RuntimeEvents, StopAllStopsEverySoundPlaying) {
    SoundMixer& mixer = runtime.sounds();
    // The returned sounds are kept in variables because the mixer counts only those that someone
    // still holds.
    auto intro = mixer.play("intro");
    auto loop = mixer.play("loop");
    {
        // A sound nobody holds any more is not counted.
        auto dropped = mixer.play("dropped");
    }
    EXPECT_EQ(mixer.playingCount(), 2u);
    mixer.stopAll();
    EXPECT_FALSE(intro->playing());
    EXPECT_FALSE(loop->playing());
    EXPECT_EQ(mixer.playingCount(), 0u);
    // One line for the call, not one for each sound it stopped.
    EXPECT_EQ(takeTraces(), "sounds stopped");

    auto next = mixer.play("next");
    EXPECT_EQ(mixer.playingCount(), 1u);
    mixer.stopAll();
    EXPECT_FALSE(next->playing());
    // Stopping with nothing playing is still a stop.
    mixer.stopAll();
    // One line from stopping `next` and one from the call that found nothing playing.
    EXPECT_EQ(takeTraces(), "sounds stopped | sounds stopped");
}

TEST_F(RuntimeEvents, QueuedEventsArriveInOrderBetweenTicks) {
    auto file = std::make_shared<PermissionFile>("/app-storage/somefile.txt");
    file->permissionStatus().add(owner, "onPermission",
                                 [this](PermissionStatus) { log.push_back("permission"); });
    // The answer to the permission request goes into the same queue as posted work, so it keeps
    // its place between the two posts.
    runtime.loop().post([this] { log.push_back("first"); });
    file->requestPermission();
    runtime.loop().post([this] { log.push_back("third"); });
    EXPECT_TRUE(runtime.busy());

    auto clip = DisplayObject::make<MovieClip>("Clip", 3);
    stage.addChild(clip);
    // A tick moves the clip from frame 1 to 2 but delivers nothing that is queued.
    runtime.tick();
    EXPECT_EQ(takeLog(), "");
    EXPECT_EQ(clip->currentFrame(), 2);

    // A wait of zero still delivers everything already queued, after which the runtime is no
    // longer busy.
    runtime.pump(0ms);
    EXPECT_EQ(takeLog(), "first | permission | third");
    EXPECT_FALSE(runtime.busy());
}

TEST_F(RuntimeEvents, TraceReachesTheSinkUntilItIsCleared) {
    EXPECT_TRUE(runtime.trace().enabled());
    runtime.trace().emit("load index.swf");
    EXPECT_EQ(takeTraces(), "load index.swf");
    // An empty sink turns tracing off, and what is emitted after that is lost, not stored.
    runtime.trace().setSink({});
    EXPECT_FALSE(runtime.trace().enabled());
    runtime.trace().emit("lost");
    EXPECT_EQ(takeTraces(), "");
}

// Stands outside the fixture because the permission setting is given when a runtime is built, so
// each case needs a runtime of its own.
TEST(PermissionRequest, IsTracedAndAnsweredLaterByOneStatusEvent) {
    struct Case {
        bool grant;
        PermissionStatus expected;
    };
    const Case cases[] = {{true, PermissionStatus::Granted}, {false, PermissionStatus::Denied}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grant);
        Runtime::Settings settings;
        settings.grantStoragePermission = c.grant;
        Runtime runtime(settings);
        test::TraceCapture traces(runtime.trace());

        auto file = std::make_shared<PermissionFile>("/data/app/storage/somefile.txt");
        auto owner = std::make_shared<int>(0);
        std::vector<PermissionStatus> answers;
        file->permissionStatus().add(owner, "onPermission",
                                     [&](PermissionStatus s) { answers.push_back(s); });
        file->requestPermission();
        // The request is traced at once, while the answer has yet to come: the handler must not
        // run inside requestPermission.
        EXPECT_EQ(traces, std::vector<std::string>{"permission request /data/app/storage/somefile.txt"});
        EXPECT_TRUE(answers.empty());

        runtime.pump(0ms);
        // The second pump would bring out an answer delivered twice.
        runtime.pump(0ms);
        EXPECT_EQ(answers, std::vector<PermissionStatus>{c.expected});

        // Each request has its answer; a file dropped before its answer just gets none.
        file->requestPermission();
        file->requestPermission();
        auto dropped = std::make_shared<PermissionFile>("/data/app/storage/other.txt");
        // The owner outlives this request, so it is the dropped file, not a dead owner, that keeps
        // the handler from running.
        dropped->permissionStatus().add(owner, "onPermission", [&](PermissionStatus) { FAIL(); });
        dropped->requestPermission();
        dropped.reset();
        runtime.pump(0ms);
        // One answer from before and two now make 3. The traces come to 4, because the dropped
        // file's request was traced when it was made.
        EXPECT_EQ(answers.size(), 3u);
        EXPECT_EQ(traces.size(), 4u);
    }
}

} // namespace
