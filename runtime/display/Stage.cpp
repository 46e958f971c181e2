#include "runtime/display/Stage.h"

#include <vector>

namespace tulvaro {

Stage::Stage() : DisplayObjectContainer("Stage") {}

void Stage::constructed() {
    setName("stage");
}

namespace {

// The objects an event passes, the target first and the stage last; held so that a handler that
// removes one of them does not pull it away under the dispatch.
std::vector<std::shared_ptr<DisplayObject>> routeFrom(DisplayObject* target) {
    std::vector<std::shared_ptr<DisplayObject>> route;
    for (DisplayObject* object = target; object; object = object->parent())
        route.push_back(object->shared_from_this());
    return route;
}

DisplayObject* landing(Stage& stage, DisplayObject* target) {
    if (!target || target->stage() != &stage || !target->visibleOnDisplay())
        return &stage;
    return target;
}

void topmostSwipeReceiver(DisplayObject& object, DisplayObject*& found) {
    if (!object.visible())
        return;
    if (!object.swipes().empty())
        found = &object;
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(&object)) {
        for (const auto& child : container->children())
            topmostSwipeReceiver(*child, found);
    }
}

} // namespace

void Stage::tap(DisplayObject* target) {
    target = landing(*this, target);
    TapEvent event{target};
    for (auto& object : routeFrom(target))
        object->taps().dispatch(event);
}

void Stage::swipe(DisplayObject* target, const SwipeEvent& event) {
    if (!touchInput_.gestureMode())
        return;
    target = landing(*this, target);
    for (auto& object : routeFrom(target))
        object->swipes().dispatch(event);
}

DisplayObject* Stage::swipeReceiverAtTop() {
    DisplayObject* found = nullptr;
    for (const auto& child : children())
        topmostSwipeReceiver(*child, found);
    return found ? found : this;
}

} // namespace tulvaro
