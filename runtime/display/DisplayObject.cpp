/*
 * Holds what a display object shows and reports changes to it through screenChanged(); questions
 * about the display are answered by walking up the parents.
 */
#include "runtime/display/DisplayObject.h"

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Stage.h"

namespace tulvaro {

DisplayObject::DisplayObject(std::string className) : className_(std::move(className)) {}

DisplayObject::~DisplayObject() = default;

void DisplayObject::setVisible(bool visible) {
    // Setting the same value again reports no change, unlike setArea() and setLook().
    if (visible == visible_)
        return;
    visible_ = visible;
    screenChanged();
}

void DisplayObject::setArea(std::optional<Rect> area) {
    area_ = area;
    screenChanged();
}

void DisplayObject::setLook(std::shared_ptr<const Look> look) {
    look_ = std::move(look);
    lookFollowsFrames_ = look_ && look_->followsFrames();
    screenChanged();
}

// One hidden ancestor hides the object. Being on a stage is not checked: a detached object whose
// chain is visible gives true.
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
    // The cast gives null when the topmost object is not a Stage.
    return dynamic_cast<Stage*>(const_cast<DisplayObject*>(top));
}

void DisplayObject::attachedToStage() {
    addedToStage_.dispatch();
}

} // namespace tulvaro
