#pragma once

namespace tulvaro {

class Stage;

// The touch screen over the stage, in stage pixels. A press and release that barely moved is a
// tap on the topmost object under it; a longer drag is a swipe gesture, vertical when it moved
// more up or down than sideways, for the swipe receiver under the press.
class TouchScreen {
public:
    // How far the pointer may move between press and release and still tap.
    static constexpr int tapSlop = 12;

    explicit TouchScreen(Stage& stage) : stage_(stage) {}

    void click(int x, int y) { drag(x, y, x, y); }
    void drag(int fromX, int fromY, int toX, int toY);
    // One step of a wheel at the point: towards the user (steps < 0, scrolling down) is an
    // upward swipe, as the list then moves up.
    void wheel(int x, int y, int steps);

private:
    void swipe(int x, int y, int offsetX, int offsetY);

    Stage& stage_;
};

} // namespace tulvaro
