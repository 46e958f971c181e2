/*
 * Runs a clip's timeline. Set-up calls fill tables of labels, scripts and placements; a move to
 * another frame, by the clock or by a goto call, goes through enterFrame(), which brings the
 * placed children in line with those tables and runs the frame's script last. Placements hold
 * their instances weakly, since the child list owns them. Handlers, hooks and scripts run during a
 * move and may call back into the clip.
 */
#include "runtime/display/MovieClip.h"

#include <algorithm>

namespace tulvaro {

// At least one frame, so that clampFrame() has a valid range. Frame 1 is entered in constructed(),
// because enterFrame() needs shared_from_this().
MovieClip::MovieClip(std::string className, int totalFrames)
    : DisplayObjectContainer(std::move(className)), totalFrames_(std::max(1, totalFrames)) {}

void MovieClip::constructed() {
    enterFrame(1);
}

// Labels are ordered by frame, so a name given to frames 3 and 7 finds 3.
std::optional<int> MovieClip::frameOfLabel(std::string_view label) const {
    for (const auto& [frame, name] : labels_) {
        if (name == label)
            return frame;
    }
    return std::nullopt;
}

void MovieClip::play() {
    playing_ = true;
}
void MovieClip::stop() {
    playing_ = false;
}

int MovieClip::clampFrame(int frame) const {
    return std::clamp(frame, 1, totalFrames_);
}

void MovieClip::gotoAndStop(int frame) {
    // Cleared before the frame is entered, so that the frame's script can still call play(). Going
    // to the current frame only stops the clip; its script does not run again.
    playing_ = false;
    frame = clampFrame(frame);
    if (frame != currentFrame_)
        enterFrame(frame);
}

void MovieClip::gotoAndPlay(int frame) {
    playing_ = true;
    frame = clampFrame(frame);
    if (frame != currentFrame_)
        enterFrame(frame);
    else if (holds(frame))
        // Nothing is entered, but a holding frame holds all the same.
        playing_ = false;
}

bool MovieClip::gotoAndStop(std::string_view label) {
    auto frame = frameOfLabel(label);
    if (!frame)
        return false;
    gotoAndStop(*frame);
    return true;
}

bool MovieClip::gotoAndPlay(std::string_view label) {
    auto frame = frameOfLabel(label);
    if (!frame)
        return false;
    gotoAndPlay(*frame);
    return true;
}

void MovieClip::nextFrame() {
    gotoAndStop(std::min(currentFrame_ + 1, totalFrames_));
}
void MovieClip::prevFrame() {
    gotoAndStop(std::max(currentFrame_ - 1, 1));
}

void MovieClip::addLabel(int frame, std::string label) {
    labels_.emplace(clampFrame(frame), std::move(label));
}

void MovieClip::addFrameScript(int frame, Script script) {
    // A second script for a frame replaces the first. In a clip of 10 frames, frame 12 counts as
    // 10.
    scripts_[clampFrame(frame)] = std::move(script);
}

std::vector<int> MovieClip::scriptFrames() const {
    std::vector<int> frames;
    for (const auto& [frame, script] : scripts_)
        frames.push_back(frame);
    return frames;
}

void MovieClip::place(std::string name, int firstFrame, int lastFrame, Factory factory, PlacedHook hook) {
    placements_.push_back(Placement{std::move(name),
                                    clampFrame(firstFrame),
                                    clampFrame(lastFrame),
                                    std::move(factory),
                                    std::move(hook),
                                    {},
                                    {},
                                    {}});
}

void MovieClip::arrange(std::string_view name, std::optional<Rect> area, std::shared_ptr<const Look> look) {
    for (auto& placement : placements_) {
        if (placement.name != name)
            continue;
        // Kept for instances made later; one already made is updated below. A null look leaves
        // that instance's look alone, while an empty area clears its area.
        placement.area = area;
        placement.look = look;
        if (auto instance = placement.instance.lock()) {
            instance->setArea(area);
            if (look)
                instance->setLook(look);
        }
    }
}

void MovieClip::advance() {
    // With one frame, the wrap would enter frame 1 again on every tick and rerun its script.
    if (!playing_ || totalFrames_ < 2)
        return;
    enterFrame(currentFrame_ == totalFrames_ ? 1 : currentFrame_ + 1);
}

std::size_t MovieClip::insertionIndexFor(std::size_t placementIndex) const {
    // Timeline instances keep the order of their placements whatever code has put between or
    // beneath them: just above the nearest earlier placement on display, else just below the nearest
    // later one, else at the bottom, so that children added by code stay on top.
    const auto& kids = children();
    auto indexOf = [&](std::size_t p) -> std::optional<std::size_t> {
        auto instance = placements_[p].instance.lock();
        auto it = std::find(kids.begin(), kids.end(), instance);
        if (!instance || it == kids.end())
            return std::nullopt;
        return static_cast<std::size_t>(it - kids.begin());
    };
    // With placements A, B, C and children A, X, C, placing B finds A at 0 and returns 1, giving
    // A, B, X, C.
    for (std::size_t p = placementIndex; p-- > 0;) {
        if (auto at = indexOf(p))
            return *at + 1;
    }
    for (std::size_t p = placementIndex + 1; p < placements_.size(); ++p) {
        if (auto at = indexOf(p))
            return *at;
    }
    return 0;
}

void MovieClip::enterFrame(int frame) {
    currentFrame_ = frame;
    // Most clips look the same on every frame, and hidden ones are not seen: a clip's frame
    // changes the screen only when its look follows its frames and it shows.
    if (lookFollowsFrames() && onStage() && visibleOnDisplay())
        screenChanged();
    // Keeps this clip alive through its own script, which may remove it from the display.
    auto self = shared_from_this();

    for (auto& placement : placements_) {
        auto instance = placement.instance.lock();
        if (instance && (frame < placement.firstFrame || frame > placement.lastFrame)) {
            removeChild(instance.get());
            placement.instance.reset();
        }
    }
    for (std::size_t i = 0; i < placements_.size(); ++i) {
        auto& placement = placements_[i];
        if (frame < placement.firstFrame || frame > placement.lastFrame)
            continue;
        auto existing = placement.instance.lock();
        // An instance that code removed or moved to another container does not count: a fresh one
        // is made even if the old one is still held.
        if (existing && existing->parent() == this)
            continue;
        auto instance = placement.factory();
        // Name, area and look are set before the child is added, since addedToStage handlers may
        // run inside addChildAt().
        instance->setName(placement.name);
        instance->setArea(placement.area);
        if (placement.look)
            instance->setLook(placement.look);
        addChildAt(instance, insertionIndexFor(i));
        // Indexed anew, because a handler run by addChildAt() may call place() and reallocate the
        // vector, leaving the reference above dangling.
        placements_[i].instance = instance;
        if (placements_[i].hook)
            placements_[i].hook(instance);
    }

    if (holds(frame))
        playing_ = false;
    auto script = scripts_.find(frame);
    if (script != scripts_.end()) {
        // Run from a copy: the script may replace its own entry through addFrameScript(), which
        // would destroy the function while it runs.
        Script run = script->second;
        run();
    }
}

} // namespace tulvaro
