/*
 * Turns pointer and wheel movement into one tap or one swipe of unit length, however far the
 * pointer went. Swipes from both share swipe(), which falls back to the stage when no receiver
 * lies under the point.
 */
#include "runtime/screen/TouchScreen.h"

#include "runtime/display/Stage.h"
#include "runtime/screen/HitTest.h"

#include <cstdlib>

namespace tulvaro {

void TouchScreen::drag(int fromX, int fromY, int toX, int toY) {
    int dx = toX - fromX;
    int dy = toY - fromY;
    if (std::abs(dx) <= tapSlop && std::abs(dy) <= tapSlop) {
        stage_.tap(objectAt(stage_, fromX, fromY));
        return;
    }
    // A tie counts as vertical: dx 20 with dy -20 swipes up.
    if (std::abs(dy) >= std::abs(dx))
        swipe(fromX, fromY, 0, dy < 0 ? -1 : 1);
    else
        swipe(fromX, fromY, dx < 0 ? -1 : 1, 0);
}

void TouchScreen::wheel(int x, int y, int steps) {
    if (steps != 0)
        swipe(x, y, 0, steps < 0 ? -1 : 1);
}

void TouchScreen::swipe(int x, int y, int offsetX, int offsetY) {
    DisplayObject* receiver = swipeReceiverAt(stage_, x, y);
    stage_.swipe(receiver ? receiver : &stage_, SwipeEvent{offsetX, offsetY});
}

} // namespace tulvaro
