#pragma once

#include "runtime/display/DisplayObjectContainer.h"

#include <memory>
#include <string>

namespace tulvaro::test {

// A plain named container for building display trees in tests.
class Box : public DisplayObjectContainer {
public:
    explicit Box(std::string name) : DisplayObjectContainer("Box") { setName(std::move(name)); }
};

inline std::shared_ptr<Box> box(std::string name) {
    return DisplayObject::make<Box>(std::move(name));
}

} // namespace tulvaro::test
