#pragma once

#include "host/HostOptions.h"

#include <memory>
#include <string>

namespace tulvaro {
class Runtime;
}

namespace tulvaro::host {

// Builds the device the app runs on from the host's options: storage folders, network, the
// permission answer, and the app's classes in its code domain.
std::unique_ptr<Runtime> makeRuntime(const HostOptions& options, std::string& error);
// Puts the launcher movie on the stage.
bool startApp(Runtime& runtime, std::string& error);

} // namespace tulvaro::host
