#include "runtime/display/DisplayObjectContainer.h"

#include <algorithm>

namespace tulvaro {

DisplayObjectContainer::DisplayObjectContainer(std::string className) : DisplayObject(std::move(className)) {}

DisplayObjectContainer::~DisplayObjectContainer() {
    // Children that code still holds outlive this container; they must not point back at it.
    for (auto& child : children_)
        child->parent_ = nullptr;
}

void DisplayObjectContainer::addChild(const std::shared_ptr<DisplayObject>& child) {
    addChildAt(child, children_.size());
}

void DisplayObjectContainer::addChildAt(const std::shared_ptr<DisplayObject>& child, std::size_t index) {
    if (!child)
        return;
    // A container put inside itself or its own descendant would make the tree a loop.
    for (const DisplayObject* object = this; object; object = object->parent())
        if (object == child.get())
            return;
    // Keeps the child alive while it moves between containers.
    std::shared_ptr<DisplayObject> keep = child;
    if (child->parent_)
        child->parent_->removeChild(child.get());
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), child);
    child->parent_ = this;
    screenChanged();
    if (onStage())
        child->attachedToStage();
}

bool DisplayObjectContainer::removeChild(const DisplayObject* child) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end())
        return false;
    (*it)->parent_ = nullptr;
    children_.erase(it);
    screenChanged();
    return true;
}

void DisplayObjectContainer::removeChildren() {
    auto removed = std::move(children_);
    children_.clear();
    if (!removed.empty())
        screenChanged();
    for (auto& child : removed)
        child->parent_ = nullptr;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::childByName(std::string_view name) const {
    for (const auto& child : children_) {
        if (child->name() == name)
            return child;
    }
    return nullptr;
}

bool DisplayObjectContainer::contains(const DisplayObject* descendant) const {
    for (const DisplayObject* object = descendant; object; object = object->parent())
        if (object == this)
            return true;
    return false;
}

void DisplayObjectContainer::attachedToStage() {
    // Taken before this object's handlers run: a child they add is announced by addChild itself,
    // and one they take away does not arrive.
    auto current = children_;
    DisplayObject::attachedToStage();
    for (auto& child : current) {
        if (child->parent() == this && onStage())
            child->attachedToStage();
    }
}

} // namespace tulvaro
