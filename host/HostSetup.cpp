#include "host/HostSetup.h"

#include "runtime/Runtime.h"

namespace tulvaro::host {

std::unique_ptr<Runtime> makeRuntime(const HostOptions& options, std::string&) {
    Runtime::Settings settings;
    settings.grantStoragePermission = !options.denyPermission;
    return std::make_unique<Runtime>(settings);
}

bool startApp(Runtime& runtime, std::string& error) {
    auto launcher = runtime.classes().create("Start");
    if (!launcher) {
        error = "the launcher movie Start is not in the app";
        return false;
    }
    runtime.stage().addChild(launcher);
    return true;
}

} // namespace tulvaro::host
