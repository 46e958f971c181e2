#pragma once

#include <memory>

namespace tulvaro {

class ClassRegistry;
struct ContentSettings;

// Every content page class of the five sections, each bound to its row of its section's table;
// every page made is given the settings.
void registerPageClasses(ClassRegistry& classes, const std::shared_ptr<const ContentSettings>& settings);

} // namespace tulvaro
