#pragma once

#include "runtime/display/DisplayObject.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tulvaro {

// A display object with ordered children; the last child is drawn on top.
class DisplayObjectContainer : public DisplayObject {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    explicit DisplayObjectContainer(std::string className);

public:
    ~DisplayObjectContainer() override;

    // Adds on top; a child that has another parent is moved here.
    void addChild(const std::shared_ptr<DisplayObject>& child);
    void addChildAt(const std::shared_ptr<DisplayObject>& child, std::size_t index);
    // Returns false when the object is not a child of this container.
    bool removeChild(const DisplayObject* child);
    void removeChildren();

    const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }
    std::size_t numChildren() const { return children_.size(); }
    std::shared_ptr<DisplayObject> childByName(std::string_view name) const;
    template <typename T> std::shared_ptr<T> childByName(std::string_view name) const {
        return std::dynamic_pointer_cast<T>(childByName(name));
    }
    bool contains(const DisplayObject* descendant) const;

protected:
    void attachedToStage() override;

private:
    std::vector<std::shared_ptr<DisplayObject>> children_;
};

} // namespace tulvaro
