#pragma once

#include "runtime/display/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tulvaro {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
};

// One filled shape of a look, in its object's own pixels. A fully transparent shape draws
// nothing but still takes taps, as a drawn hit area does.
struct Shape {
    enum class Kind {
        Rectangle, // with rounded corners of the given radius
        Ellipse,   // filling the rectangle
        FrameMeter // the rectangle's left part, filled as far as the clip's current frame
    };
    Kind kind = Kind::Rectangle;
    Rect rect;
    Color fill;
    int radius = 0;
};

// One line of text of a look, aligned in its rectangle and centred vertically. The text may name
// "{frame}" and "{frames}" (a clip's current frame and frame count) and "{text}" (a text field's
// text); a line that comes out empty draws nothing.
struct Label {
    enum class Align { Left, Center, Right };
    std::string text;
    Rect rect;
    Color color;
    int size = 16;
    bool bold = false;
    Align align = Align::Left;
};

// Shapes first, then labels, each in order.
struct Drawing {
    std::vector<Shape> shapes;
    std::vector<Label> labels;
};

// How an object looks: what it draws on every frame and, over that, what it draws on some
// frames only. An object without a look draws nothing itself and takes no tap but through its
// children.
struct Look {
    struct OnFrames {
        int firstFrame = 1;
        int lastFrame = 1;
        Drawing drawing;
    };
    Drawing always;
    std::vector<OnFrames> frames;

    // Whether a clip looks different from one frame to the next, so that the screen needs a
    // redraw when its frame changes.
    bool followsFrames() const;
};

} // namespace tulvaro
