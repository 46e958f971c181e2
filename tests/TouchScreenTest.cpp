#include "runtime/screen/TouchScreen.h"
#include "runtime/display/HoldingClip.h"
#include "runtime/display/SimpleButton.h"
#include "runtime/display/TextField.h"
#include "runtime/platform/Runtime.h"
#include "runtime/screen/HitTest.h"
#include "runtime/screen/Letterbox.h"
#include "tests/support/Box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tulvaro;
using tulvaro::test::box;

namespace {

std::shared_ptr<const Look> filled(Rect rect) {
    return std::make_shared<const Look>(Look{{{{Shape::Kind::Rectangle, rect, Color{}}}, {}}, {}});
}

template <typename T> std::shared_ptr<T> placed(std::shared_ptr<T> object, Rect area, bool drawn = true) {
    object->setArea(area);
    if (drawn)
        object->setLook(filled({0, 0, area.width, area.height}));
    return object;
}

std::string nameOf(const DisplayObject* object) {
    return object ? object->name() : "(none)";
}

// A stage of 480 x 800 with, bottom to top:
//   back     0,0 480x800, drawn, no handler: the menu's background
//   under    0,0 200x200; over 100,100 200x200 on top of it
//   outer    300,300, not drawn, holding inner at 10,10 50x50 and, over inner's right half,
//            a hidden lid at 35,10 25x50
//   shut     a hidden container at 0,400 holding a drawn child
//   notice   0,600 480x100, a clip that draws on its frame 2 only (it stands on frame 1)
//   caption  0,700 200x50, a text field drawn through its text, which is empty
//   inert    300,0 100x50, a button with no tap handler
class TouchScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Stage& stage = runtime.stage();
        stage.setArea(Rect{0, 0, 480, 800});
        stage.addChild(placed(box("back"), {0, 0, 480, 800}));
        stage.addChild(placed(box("under"), {0, 0, 200, 200}));
        stage.addChild(placed(box("over"), {100, 100, 200, 200}));
        auto outer = placed(box("outer"), {300, 300, 100, 100}, false);
        outer->addChild(placed(box("inner"), {10, 10, 50, 50}));
        auto lid = placed(box("lid"), {35, 10, 25, 50});
        lid->setVisible(false);
        outer->addChild(lid);
        stage.addChild(outer);
        auto shut = placed(box("shut"), {0, 400, 480, 100}, false);
        shut->setVisible(false);
        shut->addChild(placed(box("shutChild"), {0, 0, 480, 100}));
        stage.addChild(shut);
        auto notice = DisplayObject::make<HoldingClip>("Notice", 3);
        notice->setName("notice");
        notice->setArea(Rect{0, 600, 480, 100});
        notice->setLook(std::make_shared<const Look>(
            Look{{}, {{2, 2, {{{Shape::Kind::Rectangle, {0, 0, 480, 100}, Color{}}}, {}}}}}));
        stage.addChild(notice);
        auto caption = DisplayObject::make<TextField>();
        caption->setName("caption");
        caption->setArea(Rect{0, 700, 200, 50});
        caption->setLook(
            std::make_shared<const Look>(Look{{{}, {{"{text}", {0, 0, 200, 50}, Color{}}}}, {}}));
        stage.addChild(caption);
        this->notice = notice;
        this->caption = caption;
        stage.addChild(placed(DisplayObject::make<SimpleButton>(), {300, 0, 100, 50}));
        stage.children().back()->setName("inert");
    }

    Runtime runtime;
    std::shared_ptr<HoldingClip> notice;
    std::shared_ptr<TextField> caption;
};

TEST_F(TouchScreenTest, APointHitsTheTopmostVisibleObjectDrawnThere) {
    struct Case {
        int x, y;
        const char* want;
    };
    const Case cases[] = {
        {50, 50, "under"},   // only under is there
        {150, 150, "over"},  // over is stacked on top of under
        {250, 250, "over"},  // over alone
        {320, 320, "inner"}, // nested: positions add up through the container
        {350, 320, "inner"}, // the hidden lid over it takes nothing
        {305, 305, "back"},  // a container that draws nothing is hit only through its children
        {240, 450, "back"},  // a hidden container and everything in it is never hit
        {240, 650, "back"},  // a clip that draws nothing on its frame
        {100, 720, "back"},  // a text field with no text
        {350, 25, "inert"},  // a button without a handler is hit all the same
        {-5, 20, "stage"},   // off everything: the stage
        {480, 799, "stage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(nameOf(objectAt(runtime.stage(), c.x, c.y)), c.want);
    }
    runtime.stage().removeChild(runtime.stage().children().front().get());
    EXPECT_EQ(nameOf(objectAt(runtime.stage(), 305, 305)), "stage");
}

TEST_F(TouchScreenTest, WhatALookDrawsNowDecidesWhereItIsHit) {
    notice->gotoAndStop(2);
    caption->setText("42%");
    EXPECT_EQ(nameOf(objectAt(runtime.stage(), 240, 650)), "notice");
    EXPECT_EQ(nameOf(objectAt(runtime.stage(), 100, 720)), "caption");
}

TEST_F(TouchScreenTest, StageRectanglesAddUpAndAnObjectWithoutAnAreaFillsItsParent) {
    auto& outer = static_cast<test::Box&>(*runtime.stage().childByName("outer"));
    auto filler = box("filler");
    outer.childByName<test::Box>("inner")->addChild(filler);
    EXPECT_EQ(stageRect(*outer.childByName("inner")), (Rect{310, 310, 50, 50}));
    EXPECT_EQ(stageRect(*filler), (Rect{310, 310, 50, 50}));
    EXPECT_EQ(stageRect(runtime.stage()), (Rect{0, 0, 480, 800}));
}

TEST_F(TouchScreenTest, ClicksTapAndDragsSwipeTheReceiverUnderThePress) {
    runtime.stage().touchInput().setGestureMode();
    std::vector<std::string> seen;
    auto owner = std::make_shared<int>(0);
    auto area = runtime.stage().childByName("under");
    area->swipes().add(owner, "swipe", [&](const SwipeEvent& e) {
        seen.push_back("swipe " + std::to_string(e.offsetX) + "," + std::to_string(e.offsetY));
    });
    runtime.stage().childByName("over")->taps().add(owner, "tap",
                                                    [&](const TapEvent&) { seen.push_back("tap over"); });
    runtime.stage().taps().add(owner, "stage",
                               [&](const TapEvent& e) { seen.push_back("stage " + e.target->name()); });

    struct Case {
        int x1, y1, x2, y2;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {150, 150, 150, 150, {"tap over", "stage over"}},
        {150, 150, 158, 141, {"tap over", "stage over"}}, // a little movement is still a click
        {350, 25, 350, 25, {"stage inert"}},              // no handler of its own: only the stage's
        {50, 180, 60, 20, {"swipe 0,-1"}},                // mostly up
        {50, 20, 20, 190, {"swipe 0,1"}},                 // mostly down
        {20, 50, 190, 70, {"swipe 1,0"}},                 // sideways: no vertical offset
        {150, 150, 150, 10, {"swipe 0,-1"}},              // over does not take swipes: under gets it
        {250, 250, 250, 50, {}},                          // no receiver under the press
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " + std::to_string(c.x2) + "," +
                     std::to_string(c.y2));
        seen.clear();
        TouchScreen(runtime.stage()).drag(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(seen, c.want);
    }
    seen.clear();
    TouchScreen(runtime.stage()).wheel(50, 50, -1);
    TouchScreen(runtime.stage()).wheel(50, 50, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"swipe 0,-1", "swipe 0,1"}));
    area->setVisible(false);
    seen.clear();
    TouchScreen(runtime.stage()).drag(50, 180, 50, 20);
    EXPECT_TRUE(seen.empty());
}

TEST(Letterbox, ScalesTheStageToFitAndMapsPointsBack) {
    struct Case {
        int outW, outH;
        Rect view;
        int x, y, stageX, stageY;
    };
    const Case cases[] = {
        {480, 800, {0, 0, 480, 800}, 10, 20, 10, 20},
        {960, 1600, {0, 0, 960, 1600}, 479, 799, 239, 399},
        {1000, 800, {260, 0, 480, 800}, 260, 0, 0, 0},       // bars left and right
        {240, 1000, {0, 300, 240, 400}, 120, 500, 240, 400}, // bars above and below
        {1000, 800, {260, 0, 480, 800}, 10, 10, -250, 10},   // on a bar: off the stage
    };
    for (const auto& c : cases) {
        auto box = Letterbox::fit(c.outW, c.outH, 480, 800);
        EXPECT_EQ(box.view, c.view);
        EXPECT_EQ(box.toStage(c.x, c.y), std::make_pair(c.stageX, c.stageY));
    }
}

} // namespace
