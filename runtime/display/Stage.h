#pragma once

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/TouchInput.h"

namespace tulvaro {

// The root of the display tree, and the touch screen over it: taps and swipes enter the tree here.
class Stage : public DisplayObjectContainer {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    Stage();

public:
    // A tap travels from the tapped object up through its containers to the stage, whose
    // handlers run last. A hidden object (or one in a hidden container), an object off this
    // stage, or none at all: the tap lands on empty stage.
    void tap(DisplayObject* target);
    // A swipe gesture; it reaches receivers only while touch input is in gesture mode.
    void swipe(DisplayObject* target, const SwipeEvent& event);
    // The topmost visible object that has a swipe handler, or the stage when none has.
    DisplayObject* swipeReceiverAtTop();

    TouchInput& touchInput() { return touchInput_; }
    const TouchInput& touchInput() const { return touchInput_; }

    void constructed() override;

private:
    TouchInput touchInput_;
};

} // namespace tulvaro
