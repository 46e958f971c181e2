/*
 * The tests drive the shell's display objects step by step in a Runtime and compare the resulting
 * frames, handler names and trace lines with expected ones. The fixture registers the
 * application's classes with one shared ContentSettings object, so assigning through its pointer
 * changes what later pages get. Taps and swipes enter through the stage, and `frames` advances the
 * clock between them. For the menu, `buttonsOf` reads the real state and `expected` computes it
 * from a marked section and a wired section, which differ until an entry reaches its wiring frame.
 */
#include "catalogue/Catalogue.h"
#include "host/authoring/SwfWriter.h"
#include "page/ContentSettings.h"
#include "runtime/base/Trace.h"
#include "runtime/display/TextField.h"
#include "runtime/movie/Loader.h"
#include "runtime/platform/Application.h"
#include "runtime/platform/Runtime.h"
#include "shell/AppClasses.h"
#include "shell/Launcher.h"
#include "shell/Menu.h"
#include "shell/SectionPager.h"
#include "shell/Symbol15_33.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServer.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>

using namespace tulvaro;

namespace {

// The menu's frames per section, in menu order: where its label stands, its wiring frame and its
// stop frame.
struct SpanFrames {
    int label;
    int wiring;
    int stop;
};
// The spans meet without gaps: a section's label is the frame after the previous stop, as with 267
// and 268. A section that failed to stop would therefore run into the next one's frames.
constexpr std::array<SpanFrames, 5> spans{{
    {1, 3, 267},
    {268, 275, 526},
    {527, 536, 783},
    {784, 785, 1032},
    {1033, 1034, 1283},
}};
constexpr std::array<const char*, 5> buttonNames{"Aqsaa", "Persons", "City", "History", "Athaar"};

class Shell : public ::testing::Test {
protected:
    // `settings()` runs before the later members exist, so of the members it may use only `dir`.
    // The constructor body runs once all of them are set, so `content` is ready there although it
    // is declared after `runtime`.
    Shell() : runtime(settings()) { registerAppClasses(runtime.classes(), content); }

    Runtime::Settings settings() const {
        Runtime::Settings s;
        s.deviceRoot = dir / "device";
        s.packageFolder = dir / "package";
        s.storageDirectory = "/data/data/tulvaro/files";
        std::filesystem::create_directories(s.deviceRoot);
        std::filesystem::create_directories(s.packageFolder);
        return s;
    }

    // Events first, then the clock, as the host runs a frame.
    void frames(int count) {
        // `frames(n)` makes n ticks but n + 1 pumps: the closing pump handles events still pending
        // after the last tick, before the test looks at the result.
        for (int i = 0; i < count; ++i) {
            runtime.pump({});
            runtime.tick();
        }
        runtime.pump({});
    }

    std::shared_ptr<Menu> menuOnStage() {
        auto menu = DisplayObject::make<Menu>();
        runtime.stage().addChild(menu);
        return menu;
    }

    void tap(const std::shared_ptr<DisplayObject>& object) { runtime.stage().tap(object.get()); }

    std::size_t traced(std::string_view prefix) const { return traces.count(prefix); }

    // Declaration order matters: `settings()` needs `dir` to build `runtime`, and `traces`
    // attaches to the runtime's trace. Destruction runs the other way, so the capture goes before
    // the runtime, and the folder goes last.
    test::TempDir dir;
    Runtime runtime;
    // What the pages made from here on are given.
    std::shared_ptr<ContentSettings> content = std::make_shared<ContentSettings>(ContentSettings::ofBuild());
    test::TraceCapture traces{runtime.trace()};
};

// The buttons' frames ("21111": Aqsaa selected) and the buttons that have their menu handler.
struct Buttons {
    std::string frames;
    std::string live;
    bool operator==(const Buttons&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Buttons& b) {
    return out << "frames " << b.frames << ", live [" << b.live << "]";
}

Buttons buttonsOf(const Menu& menu) {
    Buttons b;
    for (std::size_t i = 0; i < buttonNames.size(); ++i) {
        const auto& button = *menu.button(i);
        b.frames += std::to_string(button.currentFrame());
        auto names = button.taps().names();
        if (names.empty())
            continue;
        // Requires exactly one handler, under the expected name, so a doubled registration fails
        // here although `live` could not show it.
        EXPECT_EQ(names, std::vector<std::string>{"goto" + std::string(buttonNames[i])});
        b.live += (b.live.empty() ? "" : " ") + std::string(buttonNames[i]);
    }
    return b;
}

// The buttons as they stand while section `selected` is marked and the wiring that ran last was
// section `inert`'s.
Buttons expected(std::size_t selected, std::size_t inert) {
    Buttons b;
    // `expected(1, 0)` gives frames "12111" and live "Persons City History Athaar": Persons is
    // marked while Aqsaa's button is still the one without a handler.
    for (std::size_t i = 0; i < buttonNames.size(); ++i) {
        b.frames += i == selected ? "2" : "1";
        if (i != inert)
            b.live += (b.live.empty() ? "" : " ") + std::string(buttonNames[i]);
    }
    return b;
}

// A ten-frame clip with a Symbol15_33 notice `ww` placed on all of its frames.
class NoticeParent : public MovieClip {
public:
    explicit NoticeParent(PlacedHook hook) : MovieClip("Parent", 10) {
        place(
            "ww", 1, 10, [] { return DisplayObject::make<Symbol15_33>(); }, std::move(hook));
    }
};

std::shared_ptr<MovieClip> shownPage(const SectionPager& pager) {
    const auto& strip = pager.bb()->children();
    return strip.size() == 1 ? std::dynamic_pointer_cast<MovieClip>(strip.front()) : nullptr;
}

} // namespace

TEST_F(Shell, NoticeReachingItsFrame3PlaysItsParentFromFrame1) {
    struct Case {
        const char* how;
        void (*reach)(MovieClip&);
    };
    const Case cases[] = {
        {"gotoAndStop(3)", [](MovieClip& c) { c.gotoAndStop(3); }},
        {"gotoAndPlay(3)", [](MovieClip& c) { c.gotoAndPlay(3); }},
        {"nextFrame twice",
         [](MovieClip& c) {
             c.nextFrame();
             c.nextFrame();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The hook overwrites `notice` when a notice is placed, while `placed` below keeps the
        // first one, so a remade notice would make the two differ.
        std::shared_ptr<MovieClip> notice;
        auto parent = DisplayObject::make<NoticeParent>(
            [&](const auto& o) { notice = std::static_pointer_cast<MovieClip>(o); });
        runtime.stage().addChild(parent);
        // Stopped on frame 6, the parent can show both effects of the jump: its frame changes to 1
        // and it starts playing. Frame 2 of the notice must cause neither.
        parent->gotoAndStop(6);
        auto placed = notice;

        notice->gotoAndStop(2);
        EXPECT_EQ(parent->currentFrame(), 6);
        EXPECT_FALSE(parent->isPlaying());

        notice->gotoAndStop(1);
        c.reach(*notice);
        EXPECT_EQ(parent->currentFrame(), 1);
        EXPECT_TRUE(parent->isPlaying());
        // The notice stands in the whole of its parent's timeline: the jump does not remake it.
        EXPECT_EQ(notice, placed);
        EXPECT_EQ(notice->currentFrame(), 3);
        // Holds after `gotoAndPlay(3)` too, so frame 3 itself has to stop the notice.
        EXPECT_FALSE(notice->isPlaying());
        runtime.stage().removeChildren();
    }
}

TEST_F(Shell, LauncherIsHeldWeaklyByTheApplication) {
    auto& app = runtime.application();
    auto launcher = DisplayObject::make<Launcher>();
    EXPECT_EQ(app.activate().size(), 1u);
    EXPECT_EQ(app.keyDown().size(), 1u);
    std::weak_ptr<Launcher> weak = launcher;
    launcher.reset();
    // Expires only if the two registrations hold no owning reference to the launcher; a strong one
    // would keep it alive after `reset`.
    EXPECT_TRUE(weak.expired());
    // With the launcher gone, neither dispatch may have an effect: the Back key would otherwise
    // request the exit, as it does in the last test.
    app.dispatchActivate();
    app.dispatchKeyDown(Keyboard::Back);
    EXPECT_EQ(app.idleMode(), IdleMode::Normal);
    EXPECT_FALSE(app.exitRequested());
}

TEST_F(Shell, MenuWalksItsStateTableThroughEverySection) {
    auto menu = menuOnStage();
    // The opening: no button is wired or selected, and taps are not yet asked about.
    for (int frame : {1, 2}) {
        EXPECT_EQ(menu->currentFrame(), frame);
        EXPECT_EQ(buttonsOf(*menu), (Buttons{"11111", ""}));
        EXPECT_TRUE(runtime.stage().taps().empty());
        frames(1);
    }
    EXPECT_EQ(menu->currentFrame(), 3);
    EXPECT_EQ(buttonsOf(*menu), expected(0, 0));
    frames(spans[0].stop - 3 + 5);
    EXPECT_EQ(menu->currentFrame(), spans[0].stop);
    EXPECT_FALSE(menu->isPlaying());

    // Each section from the one before it, ending on Aqsa, whose entry runs frame 3 again.
    std::size_t previous = 0;
    for (std::size_t s : {1, 2, 3, 4, 0}) {
        SCOPED_TRACE(buttonNames[s]);
        const auto& span = spans[s];
        auto sound = runtime.sounds().play("theme");
        tap(menu->button(s));
        EXPECT_FALSE(sound->playing());
        EXPECT_EQ(menu->currentFrame(), span.label);
        EXPECT_TRUE(menu->isPlaying());
        // The section entry: marked at once, still wired as the section before it.
        for (int frame = span.label; frame < span.wiring; ++frame) {
            // For Persons, frames 268 to 274 have the new mark and Aqsaa's old wiring, and the
            // handlers change on frame 275. The return to Aqsaa covers frames 1 and 2 the same
            // way, with Athaar's wiring.
            EXPECT_EQ(menu->currentFrame(), frame);
            EXPECT_EQ(buttonsOf(*menu), expected(s, previous));
            frames(1);
        }
        EXPECT_EQ(menu->currentFrame(), span.wiring);
        EXPECT_EQ(buttonsOf(*menu), expected(s, s));
        frames(span.stop - span.wiring);
        EXPECT_EQ(menu->currentFrame(), span.stop);
        EXPECT_FALSE(menu->isPlaying());
        frames(5);
        EXPECT_EQ(menu->currentFrame(), span.stop);
        EXPECT_EQ(buttonsOf(*menu), expected(s, s));
        previous = s;
    }
    // Frame 3 ran in the opening and again on the return, but the stage must not collect a second
    // tap handler.
    EXPECT_EQ(runtime.stage().taps().size(), 1u);
}

TEST_F(Shell, TapDuringASectionEntryIsHandledByTheLastWiring) {
    auto menu = menuOnStage();
    frames(spans[0].stop);
    tap(menu->button(1));
    // Three ticks lead to frame 271, between the label at 268 and the wiring at 275, where mark
    // and wiring disagree.
    frames(3);
    ASSERT_EQ(menu->currentFrame(), spans[1].label + 3);
    traces.clear();

    // Aqsa's wiring still holds: its own button is inert, Persons' is live.
    tap(menu->button(0));
    EXPECT_EQ(menu->currentFrame(), spans[1].label + 3);
    EXPECT_EQ(traced("sounds stopped"), 0u);
    tap(menu->button(1));
    // The tap restarts the entry from 268, which puts the wiring frame seven ticks away again.
    EXPECT_EQ(menu->currentFrame(), spans[1].label);
    EXPECT_EQ(traced("sounds stopped"), 1u);

    // Persons' wiring frame was never reached, so City's entry still runs on Aqsa's.
    frames(2);
    tap(menu->button(2));
    EXPECT_EQ(menu->currentFrame(), spans[2].label);
    EXPECT_EQ(buttonsOf(*menu), expected(2, 0));
    frames(spans[2].wiring - spans[2].label);
    EXPECT_EQ(buttonsOf(*menu), expected(2, 2));
}

TEST_F(Shell, PermissionRequestIsArmedWhenTheMenuArrivesOnTheStage) {
    auto menu = DisplayObject::make<Menu>();
    // Frame 3 runs here while the menu has no stage to register with, so the arming has to wait
    // for `addChild`.
    menu->gotoAndStop(3);
    EXPECT_EQ(menu->F(), nullptr);
    EXPECT_TRUE(runtime.stage().taps().empty());

    runtime.stage().addChild(menu);
    ASSERT_NE(menu->F(), nullptr);
    EXPECT_EQ(menu->F()->devicePath(), "/data/data/tulvaro/files/somefile.txt");
    // The arrival handler is gone once it has run, which is why adding the menu a second time
    // below does not run it.
    EXPECT_TRUE(menu->addedToStage().empty());
    tap(menu->button(0));
    EXPECT_EQ(traced("permission request /data/data/tulvaro/files/somefile.txt"), 1u);

    // Arriving again does not arm it again; running frame 3 again sets F afresh, and the stage
    // still holds one registration.
    runtime.stage().removeChild(menu.get());
    runtime.stage().addChild(menu);
    auto first = menu->F();
    menu->gotoAndPlay(1);
    frames(2);
    ASSERT_EQ(menu->currentFrame(), 3);
    EXPECT_NE(menu->F(), first);
    EXPECT_EQ(runtime.stage().taps().size(), 1u);
    traces.clear();
    tap(menu->button(0));
    // One line for one tap: a registration left over from the first run of frame 3 would add a
    // second.
    EXPECT_EQ(traced("permission request"), 1u);
}

TEST_F(Shell, PagerTurnsByTheVerticalOffsetAloneAndStopsAtBothEnds) {
    EXPECT_FALSE(runtime.stage().touchInput().gestureMode());
    const Section& aqsa = catalogue::aqsa();
    auto pager = DisplayObject::make<SectionPager>("Symbol4_26", aqsa);
    runtime.stage().addChild(pager);
    EXPECT_TRUE(runtime.stage().touchInput().gestureMode());
    frames(2);

    struct Step {
        int offsetX, offsetY;
        int page;
    };
    // An `offsetY` of -1 moves one page on, 1 moves one back, and 0 keeps the page whatever
    // `offsetX` is. From page 1, the first step tries to go before the start; {1, -1} reaches page
    // 3 and the next {0, -1} tries to pass it.
    const Step steps[] = {
        {0, 1, 1},  {1, 0, 1},  {-1, 0, 1}, {0, -1, 2}, {1, 0, 2}, {1, -1, 3},
        {0, -1, 3}, {-1, 0, 3}, {-1, 1, 2}, {0, 1, 1},  {0, 1, 1},
    };
    auto shown = shownPage(*pager);
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "swipe " << step.offsetX << "," << step.offsetY);
        int before = pager->bb()->currentFrame();
        runtime.stage().swipe(pager->aa().get(), SwipeEvent{step.offsetX, step.offsetY});
        EXPECT_EQ(pager->bb()->currentFrame(), step.page);
        EXPECT_FALSE(pager->bb()->isPlaying());
        auto now = shownPage(*pager);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->className(), aqsa.pages[static_cast<std::size_t>(step.page - 1)].className);
        // A swipe that does not move the strip leaves the page as it was, not entered again.
        if (step.page == before) {
            EXPECT_EQ(now, shown);
        }
        // Keeping a shared pointer to the page holds its address, so a newly made page cannot
        // compare equal by reusing it.
        shown = now;
        frames(2);
    }
}

TEST_F(Shell, PagerWhoseFrame1RunsAgainTurnsOnePagePerSwipe) {
    auto pager = DisplayObject::make<SectionPager>("Symbol4copy3_41", catalogue::persons());
    runtime.stage().addChild(pager);
    // Enters frame 1 again, as a timeline that comes back to it does.
    pager->constructed();
    EXPECT_EQ(pager->aa()->swipes().size(), 1u);
    for (int page = 2; page <= 3; ++page) {
        // Were the second run to add another handler, one swipe would turn two pages and land on 3
        // where 2 is expected.
        runtime.stage().swipe(pager->aa().get(), SwipeEvent{0, -1});
        EXPECT_EQ(pager->bb()->currentFrame(), page);
    }
}

TEST_F(Shell, BackKeyExitsWhileADownloadRuns) {
    // The app as the device starts it, from a package of its own.
    SwfSpec index;
    index.frameCount = 1283;
    index.documentClass = "index";
    Bytes bytes = writeSwf(index);
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the launcher is made.
    std::ofstream(dir / "package" / "index.swf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    test::TestServer server;
    const std::string moviePath = "/Tulvaro/High/Aqsa/Aqsaa_001.swf";
    server.setBody(moviePath, std::string(100000, 'x'));
    // 1,000 of 100,000 bytes arrive and then nothing more, so the status settles at 1% and the
    // download is still under way when the Back key comes.
    server.setFault(moviePath, test::TestServer::Fault::stallAfter(1000));
    *content = ContentSettings{server.url(""), server.url("/probe"), {}};

    auto launcher = runtime.classes().create("Start");
    runtime.stage().addChild(launcher);
    frames(370);
    auto menu =
        std::dynamic_pointer_cast<Menu>(std::static_pointer_cast<Launcher>(launcher)->myLoader()->content());
    ASSERT_NE(menu, nullptr);
    auto pager = menu->childByName<SectionPager>("pager1");
    ASSERT_NE(pager, nullptr);
    auto page = shownPage(*pager);
    ASSERT_NE(page, nullptr);
    auto status = page->childByName<TextField>("status1");
    ASSERT_NE(status, nullptr);
    tap(page->childByName("h1"));
    EXPECT_TRUE(test::pumpUntil(runtime.loop(), [&] { return status->text() == "1%"; }));

    runtime.application().dispatchKeyDown(Keyboard::Back);
    EXPECT_TRUE(runtime.application().exitRequested());
    EXPECT_EQ(traces.back(), "exit");
}
