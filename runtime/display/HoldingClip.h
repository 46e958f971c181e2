#pragma once

#include "runtime/display/MovieClip.h"

#include <initializer_list>

namespace tulvaro {

// A drawn clip that stays on the frames code sends it to: entering one of its holding frames
// stops it, from the frame 1 it is made on. Without a list, every frame holds.
class HoldingClip : public MovieClip {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    HoldingClip(std::string className, int totalFrames, std::initializer_list<int> holdingFrames = {})
        : MovieClip(std::move(className), totalFrames) {
        if (holdingFrames.size() == 0)
            holdOnEveryFrame();
        for (int frame : holdingFrames)
            holdOn(frame);
    }

public:
};

} // namespace tulvaro
