#pragma once

namespace tulvaro {

// Touch input mode. Swipe gestures are reported only in gesture mode; taps always are. Once set,
// the mode holds for the app.
class TouchInput {
public:
    static void setGestureMode() { gestureMode_ = true; }
    static bool gestureMode() { return gestureMode_; }
    // For a new app run (the host, tests).
    static void reset() { gestureMode_ = false; }

private:
    static inline bool gestureMode_ = false;
};

} // namespace tulvaro
