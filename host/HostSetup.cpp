#include "host/HostSetup.h"

#include "page/ContentSettings.h"
#include "runtime/files/DeviceFileSystem.h"
#include "runtime/platform/Runtime.h"
#include "shell/AppClasses.h"

#include <stdexcept>

namespace tulvaro::host {

std::unique_ptr<Runtime> makeRuntime(const HostOptions& options, std::string& error) {
    Runtime::Settings settings;
    settings.deviceRoot = options.deviceRoot ? std::filesystem::path(*options.deviceRoot)
                                             : DeviceFileSystem::defaultDeviceRoot();
    settings.packageFolder = options.packageDir ? std::filesystem::path(*options.packageDir)
                                                : std::filesystem::path(TULVARO_PACKAGE_DIR);
    if (options.userDirectory)
        settings.userDirectory = *options.userDirectory;
    settings.grantStoragePermission = !options.denyPermission;
    settings.httpIdleTimeout = std::chrono::seconds(options.httpIdleTimeoutSeconds);
    // For tests only: another content server, probe and digest manifest than the build's.
    ContentSettings::restoreBuildSettings();
    if (options.contentBase || options.probe || options.digestsFile) {
        ContentSettings content = ContentSettings::current();
        if (options.contentBase) {
            content.contentBaseAddress = *options.contentBase;
            while (!content.contentBaseAddress.empty() && content.contentBaseAddress.back() == '/')
                content.contentBaseAddress.pop_back();
        }
        if (options.probe)
            content.probeAddress = *options.probe;
        if (options.digestsFile) {
            auto digests = DigestManifest::load(*options.digestsFile);
            if (!digests) {
                error = digests.error().message();
                return nullptr;
            }
            content.digests = std::move(*digests);
        }
        ContentSettings::override(std::move(content));
    }
    try {
        auto runtime = std::make_unique<Runtime>(settings);
        registerAppClasses(runtime->classes());
        return runtime;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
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
