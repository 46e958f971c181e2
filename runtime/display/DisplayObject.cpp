#include "runtime/display/DisplayObject.h"

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Stage.h"

namespace tulvaro {

DisplayObject::DisplayObject(std::string className) : className_(std::move(className)) {}

DisplayObject::~DisplayObject() = default;

bool DisplayObject::visibleOnDisplay() const {
    for (const DisplayObject* object = this; object; object = object->parent_) {
        if (!object->visible_)
            return false;
    }
    return true;
}

Stage* DisplayObject::stage() const {
    const DisplayObject* top = this;
    while (top->parent_)
        top = top->parent_;
    return dynamic_cast<Stage*>(const_cast<DisplayObject*>(top));
}

void DisplayObject::attachedToStage() {
    addedToStage_.dispatch();
}

} // namespace tulvaro
