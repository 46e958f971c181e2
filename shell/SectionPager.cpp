/*
 * Pairs a swipe area with a page strip in a clip of one frame, and turns each vertical swipe into
 * a single step of the strip. The strip's current frame is the only record of the page shown.
 */
#include "shell/SectionPager.h"

#include "catalogue/Section.h"
#include "runtime/platform/Runtime.h"
#include "shell/PageStrip.h"
#include "shell/ShellArt.h"

namespace tulvaro {

SectionPager::SectionPager(std::string className, const Section& section)
    : MovieClip(std::move(className), 1) {
    place(
        "aa", 1, 1, [] { return DisplayObject::make<MovieClip>(std::string(art::swipeAreaClass), 1); },
        [this](const auto& object) { aa_ = std::static_pointer_cast<MovieClip>(object); });
    // The section is captured by reference and must still exist when the strip is made.
    place(
        "bb", 1, 1, [&section] { return DisplayObject::make<PageStrip>(section); },
        [this](const auto& object) { bb_ = std::static_pointer_cast<MovieClip>(object); });
    art::arrangePager(*this);
    addFrameScript(1, [this] { frame1(); });
}

void SectionPager::frame1() {
    Runtime::current().stage().touchInput().setGestureMode();
    // Held once however often this frame runs.
    aa_->swipes().connect(this, "swipe", &SectionPager::swipe);
}

// Sideways swipes carry offsetY 0 and match neither branch, so they leave the page alone.
void SectionPager::swipe(const SwipeEvent& event) {
    if (event.offsetY == 1)
        slideDown();
    else if (event.offsetY == -1)
        slideUp();
}

void SectionPager::slideDown() {
    bb_->prevFrame();
}

void SectionPager::slideUp() {
    bb_->nextFrame();
}

} // namespace tulvaro
