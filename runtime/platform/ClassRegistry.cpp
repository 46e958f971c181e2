/*
 * Keeps a map from class names to factories and makes an object by calling the factory stored
 * under its name.
 */
#include "runtime/platform/ClassRegistry.h"

namespace tulvaro {

// A second definition under the same name replaces the first.
void ClassRegistry::define(std::string className, Factory factory) {
    factories_[std::move(className)] = std::move(factory);
}

std::shared_ptr<DisplayObject> ClassRegistry::create(std::string_view className) const {
    auto it = factories_.find(className);
    return it == factories_.end() ? nullptr : it->second();
}

} // namespace tulvaro
