#pragma once

#include "runtime/display/Look.h"

#include <string>
#include <vector>

namespace tulvaro {

class DisplayObject;

// What an object's look draws at this moment: the drawings that hold for its current frame, and
// its labels with their fields filled in. The screen draws from it and the touch screen hits it.
class CurrentLook {
public:
    explicit CurrentLook(const DisplayObject& object);

    bool empty() const { return drawings_.empty(); }
    const std::vector<const Drawing*>& drawings() const { return drawings_; }
    // The label's text with "{frame}", "{frames}" and "{text}" filled in.
    std::string text(const Label& label) const;
    // How far a frame meter is filled: the current frame over the frame count.
    double meterFill() const;
    // Whether the look draws at this point of the object's own pixels; a transparent shape
    // counts, an empty label does not.
    bool drawsAt(int x, int y) const;

private:
    const DisplayObject& object_;
    int frame_ = 1;
    int frames_ = 1;
    std::vector<const Drawing*> drawings_;
};

} // namespace tulvaro
