#pragma once

namespace tulvaro {

class Stage;

// The frame clock. One tick advances every playing clip on the display by one frame, parents
// before children and children in stacking order. A clip made or removed during a tick does not
// advance in it: the clips a tick moves are those on the display when it begins.
class FrameClock {
public:
    static void tick(Stage& stage);
};

} // namespace tulvaro
