#pragma once

namespace tulvaro {

// The touch screen's input mode. Swipe gestures are reported only in gesture mode; taps always
// are. Once set, the mode holds for the app.
class TouchInput {
public:
    void setGestureMode() { gestureMode_ = true; }
    bool gestureMode() const { return gestureMode_; }

private:
    bool gestureMode_ = false;
};

} // namespace tulvaro
