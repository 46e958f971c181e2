#pragma once

namespace tulvaro {

// A rectangle in stage pixels: where the drawn art puts an object in its parent, or where a look
// draws inside its object.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool operator==(const Rect&) const = default;
};

} // namespace tulvaro
