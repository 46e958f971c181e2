#pragma once

namespace tulvaro {

class ClassRegistry;

// Puts the app's classes into its code domain: the launcher `Start`, the menu movie's document
// class `index`, and every content page class of the five sections.
void registerAppClasses(ClassRegistry& classes);

} // namespace tulvaro
