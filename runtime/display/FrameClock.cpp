#include "runtime/display/FrameClock.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/Stage.h"

#include <vector>

namespace tulvaro {

namespace {

void collectClips(const DisplayObjectContainer& container, std::vector<std::weak_ptr<MovieClip>>& out) {
    for (const auto& child : container.children()) {
        if (auto clip = std::dynamic_pointer_cast<MovieClip>(child))
            out.push_back(clip);
        if (auto inner = std::dynamic_pointer_cast<DisplayObjectContainer>(child))
            collectClips(*inner, out);
    }
}

} // namespace

void FrameClock::tick(Stage& stage) {
    // The order is fixed at the start of the tick: what a frame script makes waits for the next
    // tick, and what it removes is skipped.
    std::vector<std::weak_ptr<MovieClip>> clips;
    collectClips(stage, clips);
    for (auto& weak : clips) {
        auto clip = weak.lock();
        if (!clip || clip->stage() != &stage)
            continue;
        clip->advance();
    }
}

} // namespace tulvaro
