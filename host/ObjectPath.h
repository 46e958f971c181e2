#pragma once

#include <string>
#include <vector>

namespace tulvaro {
class DisplayObject;
}

namespace tulvaro::host {

struct PathMatch {
    DisplayObject* object = nullptr; // set when exactly one object matched
    std::string error;               // why not, naming the candidates
};

// Finds the one object on the display that PATH names. PATH is one or more elements joined by
// "/"; an element matches an object whose instance name or class name equals it. The last
// element matches the object itself, the ones before it match some of its ancestors, in order
// (as a descendant selector does).
PathMatch findByPath(DisplayObject& root, const std::string& path);

// The instance names from the root down to the object, for messages.
std::string pathOf(const DisplayObject& object);

} // namespace tulvaro::host
