#pragma once

namespace tulvaro {

class ClassRegistry;

// Every content page class of the five sections, each bound to its row of its section's table.
void registerPageClasses(ClassRegistry& classes);

} // namespace tulvaro
