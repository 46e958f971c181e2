/*
 * Drives MovieClip timelines and checks where the playhead ends, whether the clip still plays and
 * which frame scripts ran, in what order. Clips get their frames, labels, holds and placements
 * from a setup callback during construction, and their scripts append to one log in the fixture. A
 * test acts on a clip directly or through ticks of the runtime, then compares the log's text and
 * empties it. Making a clip already enters frame 1, so tests clear or take the log before
 * measuring anything later. Clips have to be on the fixture's stage for a tick to move them.
 */
#include "runtime/display/MovieClip.h"
#include "runtime/platform/Runtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace tulvaro;

namespace {

// A clip whose timeline is set up in its constructor, as a drawn class does it.
class ScriptedClip : public MovieClip {
public:
    using Setup = std::function<void(ScriptedClip&)>;
    // The setup runs inside the constructor and is not kept, so whatever must outlast it has to be
    // copied into the scripts and factories it registers. An empty setup is skipped because
    // calling an empty std::function throws.
    ScriptedClip(std::string name, int frames, const Setup& setup) : MovieClip("ScriptedClip", frames) {
        setName(std::move(name));
        if (setup)
            setup(*this);
    }
};

// Lists names from the bottom of the stack to the top, so a test can check membership and stacking
// with one string; no children gives "".
std::string childNames(const DisplayObjectContainer& container) {
    std::string out;
    for (const auto& child : container.children())
        out += (out.empty() ? "" : ",") + child->name();
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += (out.empty() ? "" : " | ") + line;
    return out;
}

class Timeline : public ::testing::Test {
protected:
    // By the time this returns, the clip has entered frame 1: its placements there are made and
    // its script has run. Those callbacks therefore run before the caller's variable holds the
    // clip.
    std::shared_ptr<ScriptedClip> clip(std::string name, int frames, const ScriptedClip::Setup& setup = {}) {
        return DisplayObject::make<ScriptedClip>(std::move(name), frames, setup);
    }

    // Every frame of the clip logs "name:frame" when it is entered.
    ScriptedClip::Setup logging(int frames, const ScriptedClip::Setup& more = {}) {
        // The returned setup outlives this call, so it copies the frame count and the extra setup.
        // The scripts may hold the clip by reference because the clip itself stores them, and they
        // read its name when they run, not when they are added.
        return [this, frames, more](ScriptedClip& c) {
            for (int f = 1; f <= frames; ++f)
                c.addFrameScript(f, [this, &c, f] { log.push_back(c.name() + ":" + std::to_string(f)); });
            if (more)
                more(c);
        };
    }

    // Emptying the log here makes each expectation cover just what ran since the previous call or
    // clear; "" means that nothing ran.
    std::string takeLog() {
        std::string out = joined(log);
        log.clear();
        return out;
    }

    // Must stay declared before the stage reference, which is bound from it while the fixture is
    // being built.
    Runtime runtime;
    Stage& stage = runtime.stage();
    std::vector<std::string> log;
};

// The script of frame 1 belongs to making the clip, not to putting it on the stage: the log has
// "m:1" before addChild and gains nothing from it.
TEST_F(Timeline, MakingAClipEntersFrameOneAndRunsItsScriptOnce) {
    auto m = clip("m", 3, logging(3));
    EXPECT_EQ(m->currentFrame(), 1);
    EXPECT_TRUE(m->isPlaying());
    EXPECT_EQ(takeLog(), "m:1");
    stage.addChild(m);
    EXPECT_EQ(takeLog(), "");
    EXPECT_TRUE(m->hasFrameScript(2));
    EXPECT_EQ(m->scriptFrames(), (std::vector<int>{1, 2, 3}));
}

TEST_F(Timeline, PlayheadMovesAndRunsTheTargetScriptBeforeReturning) {
    using Op = std::function<void(MovieClip&)>;
    // The start frame and play state are set up before the operation; the last three fields are
    // the frame, play state and joined log expected after it.
    struct Case {
        const char* what;
        int startFrame;
        bool startPlaying;
        Op op;
        int frame;
        bool playing;
        const char* ran;
    };
    // Two rules meet in these rows. Moving to the current frame runs no script but still sets the
    // play state, and a holding frame overrides gotoAndPlay, even when the clip already stands
    // there. In the redirect row, going to 5 logs "m:5", its script goes to 2 and logs "m:2", and
    // the outer goto leaves that result alone: frame 2, stopped. An unknown label returns false
    // and changes neither frame nor play state.
    const Case cases[] = {
        {"gotoAndStop by number", 1, true, [](MovieClip& c) { c.gotoAndStop(3); }, 3, false, "m:3"},
        {"gotoAndPlay by number", 1, false, [](MovieClip& c) { c.gotoAndPlay(3); }, 3, true, "m:3"},
        {"gotoAndStop by label", 1, true, [](MovieClip& c) { EXPECT_TRUE(c.gotoAndStop("s01")); }, 3, false,
         "m:3"},
        {"gotoAndPlay by label", 2, false, [](MovieClip& c) { EXPECT_TRUE(c.gotoAndPlay("end")); }, 6, true,
         "m:6"},
        {"gotoAndPlay backwards", 6, false, [](MovieClip& c) { c.gotoAndPlay("intro"); }, 1, true, "m:1"},
        {"gotoAndPlay to a holding frame stops there", 1, false, [](MovieClip& c) { c.gotoAndPlay(4); }, 4,
         false, "m:4"},
        {"gotoAndPlay to a holding frame's label stops there", 1, true,
         [](MovieClip& c) { c.gotoAndPlay("hold"); }, 4, false, "m:4"},
        {"a script that goes on runs within the goto", 1, false, [](MovieClip& c) { c.gotoAndStop(5); }, 2,
         false, "m:5 | m:2"},
        {"gotoAndPlay to the holding frame it stands on stays", 4, false,
         [](MovieClip& c) { c.gotoAndPlay("hold"); }, 4, false, ""},
        {"gotoAndStop to the current frame runs nothing", 2, true, [](MovieClip& c) { c.gotoAndStop(2); }, 2,
         false, ""},
        {"gotoAndPlay to the current frame runs nothing", 3, false, [](MovieClip& c) { c.gotoAndPlay(3); }, 3,
         true, ""},
        {"unknown label for gotoAndStop", 2, true, [](MovieClip& c) { EXPECT_FALSE(c.gotoAndStop("s09")); },
         2, true, ""},
        {"unknown label for gotoAndPlay", 2, false, [](MovieClip& c) { EXPECT_FALSE(c.gotoAndPlay("s09")); },
         2, false, ""},
        {"nextFrame steps on and stops", 2, true, [](MovieClip& c) { c.nextFrame(); }, 3, false, "m:3"},
        {"nextFrame at the last frame stays", 6, true, [](MovieClip& c) { c.nextFrame(); }, 6, false, ""},
        {"prevFrame steps back and stops", 3, true, [](MovieClip& c) { c.prevFrame(); }, 2, false, "m:2"},
        {"prevFrame at the first frame stays", 1, true, [](MovieClip& c) { c.prevFrame(); }, 1, false, ""},
        {"stop", 3, true, [](MovieClip& c) { c.stop(); }, 3, false, ""},
        {"play", 3, false, [](MovieClip& c) { c.play(); }, 3, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = clip("m", 6, [this](ScriptedClip& self) {
            self.addLabel(1, "intro");
            self.addLabel(3, "s01");
            self.addLabel(4, "hold");
            self.addLabel(6, "end");
            self.holdOn(4);
            for (int f = 1; f <= 6; ++f) {
                // The frame number is copied, since the loop variable is gone when the script
                // runs.
                self.addFrameScript(f, [this, &self, f] {
                    log.push_back("m:" + std::to_string(f));
                    // Frame 5 passes straight on, as a drawn redirect frame does.
                    if (f == 5)
                        self.gotoAndStop(2);
                });
            }
        });
        if (c.startFrame != 1)
            m->gotoAndStop(c.startFrame);
        // Has to follow the move to the start frame, because gotoAndStop leaves the clip stopped.
        c.startPlaying ? m->play() : m->stop();
        // Drops what making the clip and moving it to its start frame logged, so the expected text
        // covers the operation alone.
        log.clear();

        c.op(*m);
        EXPECT_EQ(m->currentFrame(), c.frame);
        EXPECT_EQ(m->isPlaying(), c.playing);
        EXPECT_EQ(takeLog(), c.ran);
    }
}

// Lookup is case-sensitive, and a missing label gives nullopt rather than a frame number. Two
// labels may share a frame: "s02" and "also" both sit on 7 and both count towards the three.
TEST_F(Timeline, LabelsAreFoundByName) {
    auto m = clip("m", 10, [](ScriptedClip& c) {
        c.addLabel(3, "s01");
        c.addLabel(7, "s02");
        c.addLabel(7, "also");
    });
    EXPECT_EQ(m->frameOfLabel("s01"), 3);
    EXPECT_EQ(m->frameOfLabel("also"), 7);
    EXPECT_EQ(m->frameOfLabel("S01"), std::nullopt);
    EXPECT_EQ(m->labels().size(), 3u);
}

// The runs are inclusive: a holds frames 1 to 2, b 2 to 4 and c only 3. So frame 2 shows a and b,
// frame 3 b and c, and frame 4 b alone. The factories and scripts log the children present at that
// moment, which exposes the order of removing, making and running the script.
TEST_F(Timeline, PlacedInstancesFollowTheirRuns) {
    std::map<std::string, std::shared_ptr<DisplayObject>> made;
    ScriptedClip* page = nullptr;
    auto placing = [&](const std::string& name) {
        // The name is copied because the factory is called long after this parameter has gone. The
        // clip is made with an empty name, so the name found on it later must come from the
        // placement.
        return [&, name]() -> std::shared_ptr<DisplayObject> {
            log.push_back("make " + name + " [" + childNames(*page) + "]");
            auto inner = clip("", 3);
            made[name] = inner;
            return inner;
        };
    };
    auto setup = [&](ScriptedClip& c) {
        // Set first, since entering frame 1 calls a factory and a script that dereference this
        // pointer while p is still unassigned.
        page = &c;
        c.place("a", 1, 2, placing("a"));
        c.place("b", 2, 4, placing("b"));
        c.place("c", 3, 3, placing("c"));
        for (int f = 1; f <= 4; ++f)
            c.addFrameScript(
                f, [&, f] { log.push_back("script " + std::to_string(f) + " [" + childNames(*page) + "]"); });
    };
    auto p = clip("page", 4, setup);
    stage.addChild(p);
    EXPECT_EQ(takeLog(), "make a [] | script 1 [a]");
    auto firstA = p->childByName<MovieClip>("a");
    ASSERT_EQ(firstA, made["a"]);
    EXPECT_EQ(firstA->name(), "a");

    // Code moves an instance on its own timeline; it stays the same object while its run holds.
    firstA->gotoAndStop(3);
    p->gotoAndStop(2);
    EXPECT_EQ(takeLog(), "make b [a] | script 2 [a,b]");
    EXPECT_EQ(p->childByName("a"), firstA);
    EXPECT_EQ(firstA->currentFrame(), 3);
    auto firstB = p->childByName("b");

    // Leaving comes before making, and both before the frame's script.
    p->gotoAndStop(3);
    EXPECT_EQ(takeLog(), "make c [b] | script 3 [b,c]");
    EXPECT_EQ(firstA->parent(), nullptr);
    EXPECT_EQ(p->childByName("b"), firstB);

    p->gotoAndStop(4);
    // Frame 4 lies past c's run but inside b's, so c goes, b is kept and no factory is called.
    EXPECT_EQ(takeLog(), "script 4 [b]");
    EXPECT_EQ(p->childByName("b"), firstB);

    // Back into a's run: a fresh instance, on its own frame 1.
    p->gotoAndStop(1);
    EXPECT_EQ(takeLog(), "make a [] | script 1 [a]");
    auto secondA = p->childByName<MovieClip>("a");
    // The old pointer is still held, so a new object cannot reuse its address and the comparison
    // is reliable.
    EXPECT_NE(secondA, firstA);
    EXPECT_EQ(secondA->currentFrame(), 1);
    EXPECT_EQ(secondA->stage(), &stage);

    // An instance that code took off is made afresh on the next frame its run holds.
    p->removeChild(secondA.get());
    p->gotoAndStop(2);
    // Frame 2 is still inside a's run of 1 to 2, so a is made again, and ahead of b because it was
    // placed first.
    EXPECT_EQ(takeLog(), "make a [] | make b [a] | script 2 [a,b]");
    EXPECT_NE(p->childByName("a"), secondA);
}

TEST_F(Timeline, PlacedInstancesKeepThePlacementOrderBelowCodeChildren) {
    // The string passed to make is not the name the tests see: the children are listed under the
    // lower-case names given to place.
    auto named = [](const char* name) { return [name] { return DisplayObject::make<MovieClip>(name, 1); }; };
    // Stacking follows the order of the place calls, not the order of appearance: back arrives on
    // frame 2, after mid, yet goes beneath it.
    auto p = clip("page", 4, [&](ScriptedClip& c) {
        c.place("back", 2, 3, named("Back"));
        c.place("mid", 1, 4, named("Mid"));
        c.place("front", 3, 3, named("Front"));
    });
    p->addChild(clip("byCode", 1));
    EXPECT_EQ(childNames(*p), "mid,byCode");
    p->gotoAndStop(2);
    EXPECT_EQ(childNames(*p), "back,mid,byCode");
    p->gotoAndStop(3);
    EXPECT_EQ(childNames(*p), "back,mid,front,byCode");
    p->addChild(clip("later", 1));
    p->gotoAndStop(1);
    // Leaving a frame takes off placed instances whose run has ended; children added by code stay,
    // in their own order.
    EXPECT_EQ(childNames(*p), "mid,byCode,later");
    p->gotoAndStop(3);
    EXPECT_EQ(childNames(*p), "back,mid,front,byCode,later");

    // Code may put a child beneath the timeline; the placements still stack in their order.
    p->gotoAndStop(1);
    p->addChildAt(clip("behind", 1), 0);
    p->gotoAndStop(3);
    // Placements are positioned relative to each other rather than from index 0: back goes
    // directly below mid and so stays above the child that code put at the bottom.
    EXPECT_EQ(childNames(*p), "behind,back,mid,front,byCode,later");
}

TEST_F(Timeline, PlacedHookSeesEveryFreshInstance) {
    std::shared_ptr<DisplayObject> member;
    int hooked = 0;
    // The hook fires once per instance made, not once per frame: entering frame 2 twice, with
    // frame 3 between, gives two calls and two different objects.
    auto p = clip("page", 3, [&](ScriptedClip& c) {
        c.place(
            "mc", 2, 2, [] { return DisplayObject::make<MovieClip>("Holder", 1); },
            [&](const std::shared_ptr<DisplayObject>& instance) {
                member = instance;
                ++hooked;
            });
        // The hook runs before the frame script, which may use the member.
        c.addFrameScript(2, [&] { log.push_back(member ? member->name() : "none"); });
    });
    EXPECT_EQ(hooked, 0);
    p->gotoAndStop(2);
    EXPECT_EQ(takeLog(), "mc");
    // Keeps the first instance alive after the timeline drops it, so the later inequality compares
    // two live objects.
    auto first = member;
    p->gotoAndStop(3);
    p->gotoAndStop(2);
    EXPECT_EQ(hooked, 2);
    EXPECT_NE(member, first);
    EXPECT_EQ(p->childByName("mc"), member);
}

class FrameClockTest : public Timeline {};

TEST_F(FrameClockTest, OneTickAdvancesEveryPlayingClipOnTheStage) {
    struct Case {
        const char* what;
        int frames;
        bool playing;
        bool onStage;
        bool hidden;
        // Frames count from 1, so 0 means that no frame holds.
        int holdFrame;
        int ticks;
        int frame;
        const char* ran;
    };
    // Each tick moves a playing clip one frame. With 3 frames and 4 ticks it enters 2, 3, 1, 2.
    // With a hold on 3, the first two ticks reach it and the other two do nothing. Being hidden
    // does not stop a clip, but being off the stage does.
    const Case cases[] = {
        {"playing", 4, true, true, false, 0, 2, 3, "m:2 | m:3"},
        {"wraps from the last frame to frame 1", 3, true, true, false, 0, 4, 2, "m:2 | m:3 | m:1 | m:2"},
        {"a two-frame clip alternates", 2, true, true, false, 0, 3, 2, "m:2 | m:1 | m:2"},
        {"a one-frame clip never re-enters its frame", 1, true, true, false, 0, 3, 1, ""},
        {"stopped", 4, false, true, false, 0, 2, 1, ""},
        {"off the stage", 4, true, false, false, 0, 2, 1, ""},
        {"hidden, but on the stage", 3, true, true, true, 0, 1, 2, "m:2"},
        {"stops on a holding frame", 5, true, true, false, 3, 4, 3, "m:2 | m:3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = clip("m", c.frames, logging(c.frames, [&](ScriptedClip& self) {
                          if (c.holdFrame)
                              self.holdOn(c.holdFrame);
                      }));
        if (!c.playing)
            m->stop();
        if (c.onStage) {
            stage.addChild(m);
            m->setVisible(!c.hidden);
        }
        log.clear();
        for (int i = 0; i < c.ticks; ++i)
            runtime.tick();
        EXPECT_EQ(m->currentFrame(), c.frame);
        EXPECT_EQ(takeLog(), c.ran);
        // The stage is shared by all rows, so a clip left on it would keep advancing and logging
        // in the next row.
        stage.removeChild(m.get());
    }
}

TEST_F(FrameClockTest, HoldingEveryFrameStopsAfterEachStep) {
    // Frame 1 holds too, so the clip is already stopped once made and the first tick leaves it
    // there. After play, one tick reaches frame 2 and stops it again, which makes the second tick
    // idle.
    auto m = clip("m", 3, logging(3, [](ScriptedClip& c) { c.holdOnEveryFrame(); }));
    stage.addChild(m);
    EXPECT_FALSE(m->isPlaying());
    runtime.tick();
    EXPECT_EQ(m->currentFrame(), 1);
    m->play();
    runtime.tick();
    runtime.tick();
    EXPECT_EQ(m->currentFrame(), 2);
    EXPECT_FALSE(m->isPlaying());
    // A script on a holding frame may play on; the hold comes first.
    m->addFrameScript(3, [raw = m.get()] { raw->play(); });
    m->gotoAndPlay(3);
    EXPECT_TRUE(m->isPlaying());
}

// The walk is depth first: a clip, then its children from the bottom up, then its next sibling.
// The grandchild therefore moves before the parent's sibling.
TEST_F(FrameClockTest, ParentsAdvanceBeforeChildrenInStackingOrder) {
    auto parent = clip("parent", 2, logging(2));
    auto below = clip("below", 2, logging(2));
    auto above = clip("above", 2, logging(2));
    auto grandchild = clip("grandchild", 2, logging(2));
    auto sibling = clip("sibling", 2, logging(2));
    below->addChild(grandchild);
    parent->addChild(below);
    parent->addChild(above);
    stage.addChild(parent);
    stage.addChild(sibling);
    // The stacking order, not the order of adding, decides.
    parent->addChildAt(above, 0);
    log.clear();

    runtime.tick();
    EXPECT_EQ(takeLog(), "parent:2 | above:2 | below:2 | grandchild:2 | sibling:2");
}

// In the first tick maker enters frame 2: the placement is made first, then the script creates one
// clip and removes another. Both new clips log just their frame 1, and the removed one does not
// move although it was on the stage when the tick began.
TEST_F(FrameClockTest, ClipsMadeOrRemovedDuringATickWaitForTheNext) {
    std::shared_ptr<ScriptedClip> madeByScript;
    std::shared_ptr<ScriptedClip> victim;
    auto maker = clip("maker", 3, logging(3, [&](ScriptedClip& c) {
                          c.place("placed", 2, 3, [&] { return clip("placed", 3, logging(3)); });
                          // Replaces the logging script already set for frame 2, which is why it
                          // writes "maker:2" itself. The victim is captured by reference because
                          // it is still null when this is registered.
                          c.addFrameScript(2, [&] {
                              log.push_back("maker:2");
                              madeByScript = clip("made", 3, logging(3));
                              stage.addChild(madeByScript);
                              stage.removeChild(victim.get());
                          });
                      }));
    victim = clip("victim", 3, logging(3));
    stage.addChild(maker);
    stage.addChild(victim);
    log.clear();

    runtime.tick();
    EXPECT_EQ(takeLog(), "placed:1 | maker:2 | made:1");
    EXPECT_EQ(victim->currentFrame(), 1);
    auto placed = maker->childByName<MovieClip>("placed");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->currentFrame(), 1);

    runtime.tick();
    // The placed clip is a child of maker and so moves right after it, while the one added to the
    // stage comes last. The removed clip stays on frame 1.
    EXPECT_EQ(takeLog(), "maker:3 | placed:2 | made:2");
    EXPECT_EQ(victim->currentFrame(), 1);

    // A clip made between ticks is counted with the tick before, so the next tick moves it.
    auto between = clip("between", 2, logging(2));
    stage.addChild(between);
    log.clear();
    runtime.tick();
    EXPECT_EQ(between->currentFrame(), 2);
}

} // namespace
