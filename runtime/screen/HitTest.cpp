/*
 * Finds the object under a stage point by walking the tree against the drawing order, so the first
 * match is the one on top. Both lookups share that walk and differ in which objects they accept
 * and in what they return when nothing matches.
 */
#include "runtime/screen/HitTest.h"

#include "runtime/display/Stage.h"
#include "runtime/screen/CurrentLook.h"

#include <functional>

namespace tulvaro {

namespace {

Rect placedIn(const DisplayObject& object, const Rect& parent) {
    // Without an area of its own an object takes its parent's whole rectangle. An area at (10, 20)
    // in a parent at (100, 50) lands at (110, 70).
    if (!object.area())
        return parent;
    const Rect& area = *object.area();
    return {parent.x + area.x, parent.y + area.y, area.width, area.height};
}

// The topmost object in the subtree, its children before itself, for which wanted holds and
// whose look draws at the point.
DisplayObject* topmost(DisplayObject& object, const Rect& parent, int x, int y,
                       const std::function<bool(const DisplayObject&)>& wanted) {
    if (!object.visible())
        return nullptr;
    Rect rect = placedIn(object, parent);
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(&object)) {
        const auto& children = container->children();
        // Later children are drawn over earlier ones, so the search starts at the back. A child is
        // tried even when the point is outside its parent's rectangle.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (auto* found = topmost(**it, rect, x, y, wanted))
                return found;
        }
    }
    // The look works in the object's own pixels: stage point (115, 80) in a rectangle at (110, 70)
    // becomes (5, 10).
    if (object.look() && wanted(object) && CurrentLook(object).drawsAt(x - rect.x, y - rect.y))
        return &object;
    return nullptr;
}

} // namespace

Rect stageRect(const DisplayObject& object) {
    Rect parent = object.parent() ? stageRect(*object.parent()) : Rect{};
    return placedIn(object, parent);
}

DisplayObject* objectAt(Stage& stage, int x, int y) {
    auto* found = topmost(stage, stageRect(stage), x, y, [](const DisplayObject&) { return true; });
    return found ? found : &stage;
}

DisplayObject* swipeReceiverAt(Stage& stage, int x, int y) {
    return topmost(stage, stageRect(stage), x, y,
                   [](const DisplayObject& object) { return !object.swipes().empty(); });
}

} // namespace tulvaro
