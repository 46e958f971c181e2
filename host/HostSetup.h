#pragma once

#include "host/HostOptions.h"
#include "runtime/base/Result.h"

#include <memory>
#include <string_view>

namespace tulvaro {
class Runtime;
}

namespace tulvaro::host {

// The device's storage directory for this app.
inline constexpr std::string_view appStorageDirectory = "/data/data/tulvaro/files";

// Builds the device the app runs on from the host's options: storage folders, network, the
// permission answer, and the app's classes in its code domain with the content settings of the
// build (or the test's own). Fails with a message for a person.
Result<std::unique_ptr<Runtime>> makeRuntime(const HostOptions& options);
// Puts the launcher movie on the stage.
Result<void> startApp(Runtime& runtime);

} // namespace tulvaro::host
