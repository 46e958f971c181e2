#pragma once

#include "runtime/display/DisplayObject.h"

namespace tulvaro {

// A drawn button: it has no timeline of its own and reacts to taps through its handlers.
class SimpleButton : public DisplayObject {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    explicit SimpleButton(std::string className = "SimpleButton") : DisplayObject(std::move(className)) {}

public:
};

} // namespace tulvaro
