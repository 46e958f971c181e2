#pragma once

#include "runtime/display/DisplayObject.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tulvaro {

// The app's own code domain: the classes a loaded movie may name as its document class, and the
// classes drawn timelines make their instances of.
class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<DisplayObject>()>;

    void define(std::string className, Factory factory);
    // Null when the class is not defined.
    std::shared_ptr<DisplayObject> create(std::string_view className) const;

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

} // namespace tulvaro
