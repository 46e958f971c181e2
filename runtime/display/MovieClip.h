#pragma once

#include "runtime/display/DisplayObjectContainer.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tulvaro {

// A clip with a timeline: numbered frames from 1, frame labels, frame scripts and placed
// instances. A class sets its timeline up in its constructor (drawn data and scripts); make()
// then enters frame 1.
//
// Entering a frame, in this order: placed instances whose run does not hold the new frame leave;
// instances whose run holds it and that are not on display are made afresh, on their own frame 1;
// instances whose run holds both frames stay the same object; a holding frame stops the clip;
// then the frame's script runs.
class MovieClip : public DisplayObjectContainer {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    MovieClip(std::string className, int totalFrames);

public:
    using Factory = std::function<std::shared_ptr<DisplayObject>()>;
    using Script = std::function<void()>;
    // Told each time the timeline makes the instance afresh, so that a class can keep its member
    // pointing at the instance now on display.
    using PlacedHook = std::function<void(const std::shared_ptr<DisplayObject>&)>;

    int currentFrame() const { return currentFrame_; }
    int totalFrames() const { return totalFrames_; }
    bool isPlaying() const { return playing_; }
    std::optional<int> frameOfLabel(std::string_view label) const;
    const std::multimap<int, std::string>& labels() const { return labels_; }

    void play();
    void stop();
    void gotoAndStop(int frame);
    void gotoAndPlay(int frame);
    // Unknown labels change nothing and return false.
    bool gotoAndStop(std::string_view label);
    bool gotoAndPlay(std::string_view label);
    // One frame on or back, then stop; at the last or the first frame the clip stays put.
    void nextFrame();
    void prevFrame();

    // Timeline set-up, for the constructor of a class.
    void addLabel(int frame, std::string label);
    void addFrameScript(int frame, Script script);
    bool hasFrameScript(int frame) const { return scripts_.contains(frame); }
    std::vector<int> scriptFrames() const;
    void place(std::string name, int firstFrame, int lastFrame, Factory factory, PlacedHook hook = {});
    // The drawn art of the placements of that name: where their instances stand in this clip
    // (none: they fill it) and, when given, how they look in place of their class's own look.
    void arrange(std::string_view name, std::optional<Rect> area, std::shared_ptr<const Look> look = {});
    void holdOn(int frame) { holding_.insert(frame); }
    void holdOnEveryFrame() { holdEveryFrame_ = true; }

    // The frame clock: one frame on, wrapping from the last to frame 1; a one-frame clip stays.
    void advance();

    void constructed() override;

private:
    struct Placement {
        std::string name;
        int firstFrame = 1;
        int lastFrame = 1;
        Factory factory;
        PlacedHook hook;
        std::optional<Rect> area;
        std::shared_ptr<const Look> look;
        std::weak_ptr<DisplayObject> instance;
    };

    void enterFrame(int frame);
    int clampFrame(int frame) const;
    bool holds(int frame) const { return holdEveryFrame_ || holding_.contains(frame); }
    std::size_t insertionIndexFor(std::size_t placementIndex) const;

    int totalFrames_;
    int currentFrame_ = 0;
    bool playing_ = true;
    bool holdEveryFrame_ = false;
    std::multimap<int, std::string> labels_;
    std::map<int, Script> scripts_;
    std::set<int> holding_;
    std::vector<Placement> placements_;
};

} // namespace tulvaro
