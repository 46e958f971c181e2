#pragma once

#include <memory>

namespace tulvaro {

class ClassRegistry;
struct ContentSettings;

// Puts the app's classes into its code domain: the launcher `Start`, the menu movie's document
// class `index`, and every content page class of the five sections.
void registerAppClasses(ClassRegistry& classes, const std::shared_ptr<const ContentSettings>& settings);

} // namespace tulvaro
