/*
 * Binds class names to factories. The two classes of the shell take no arguments; the settings are
 * passed on for the page classes alone.
 */
#include "shell/AppClasses.h"

#include "page/PageClasses.h"
#include "runtime/platform/ClassRegistry.h"
#include "shell/Launcher.h"
#include "shell/Menu.h"

namespace tulvaro {

void registerAppClasses(ClassRegistry& classes, const std::shared_ptr<const ContentSettings>& settings) {
    classes.define("Start", [] { return DisplayObject::make<Launcher>(); });
    classes.define("index", [] { return DisplayObject::make<Menu>(); });
    registerPageClasses(classes, settings);
}

} // namespace tulvaro
