#pragma once

#include "runtime/display/Rect.h"

namespace tulvaro {

class DisplayObject;
class Stage;

// Where objects are on the stage and which one a point is on. Objects are drawn in stacking
// order, each over its parent; an object is under a point where its look draws there, and a
// hidden object and everything in it is never under any point.

// The object's rectangle in stage pixels.
Rect stageRect(const DisplayObject& object);
// The topmost visible object drawn under the point, or the stage itself when none is.
DisplayObject* objectAt(Stage& stage, int x, int y);
// The topmost visible object with a swipe handler drawn under the point, or null. Objects
// without one do not stand in the way: a swipe over a page's list reaches the swipe area beneath.
DisplayObject* swipeReceiverAt(Stage& stage, int x, int y);

} // namespace tulvaro
