/*
 * Turns the host's options into a runtime and puts the launcher on its stage. makeRuntime fills in
 * the runtime's settings, reads the content settings, creates the runtime and then registers the
 * app's classes with it. startApp creates the launcher from those classes, so it needs a runtime
 * that has been through that registration.
 */
#include "host/HostSetup.h"

#include "page/ContentSettings.h"
#include "runtime/files/DeviceFileSystem.h"
#include "runtime/platform/Runtime.h"
#include "shell/AppClasses.h"
#include "shell/ShellArt.h"

namespace tulvaro::host {

namespace {

// The build's content settings, or for tests another content server, probe and digest manifest.
Result<ContentSettings> contentSettings(const HostOptions& options) {
    ContentSettings content = ContentSettings::ofBuild();
    if (options.contentBase) {
        content.contentBaseAddress = *options.contentBase;
        // A base ending in two slashes loses both; one made of slashes alone ends up empty, and
        // the test for empty keeps back() off an empty string.
        while (!content.contentBaseAddress.empty() && content.contentBaseAddress.back() == '/')
            content.contentBaseAddress.pop_back();
    }
    if (options.probe)
        content.probeAddress = *options.probe;
    if (options.digestsFile)
        content.digests = TRY(DigestManifest::load(*options.digestsFile));
    return content;
}

} // namespace

Result<std::unique_ptr<Runtime>> makeRuntime(const HostOptions& options) {
    Runtime::Settings settings;
    settings.deviceRoot = options.deviceRoot ? std::filesystem::path(*options.deviceRoot)
                                             : DeviceFileSystem::defaultDeviceRoot();
    settings.packageFolder = options.packageDir ? std::filesystem::path(*options.packageDir)
                                                : std::filesystem::path(TULVARO_PACKAGE_DIR);
    if (options.userDirectory)
        settings.userDirectory = *options.userDirectory;
    settings.storageDirectory = appStorageDirectory;
    settings.grantStoragePermission = !options.denyPermission;
    if (options.httpIdleTimeoutSeconds)
        settings.httpIdleTimeout = std::chrono::seconds(*options.httpIdleTimeoutSeconds);
    // Read before the runtime is created, so a digest manifest that does not load ends the call
    // with its error and no runtime is made.
    auto content = std::make_shared<const ContentSettings>(TRY(contentSettings(options)));
    auto runtime = TRY(Runtime::create(std::move(settings)));
    registerAppClasses(runtime->classes(), content);
    return runtime;
}

Result<void> startApp(Runtime& runtime) {
    auto launcher = runtime.classes().create("Start");
    if (!launcher)
        return Error::malformed("the launcher movie Start is not in the app");
    // The stage has its area before the launcher joins it.
    runtime.stage().setArea(Rect{0, 0, art::stageWidth, art::stageHeight});
    runtime.stage().addChild(launcher);
    return {};
}

} // namespace tulvaro::host
