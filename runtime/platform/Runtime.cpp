/*
 * Builds the app's services in the order they depend on each other, publishes the runtime through
 * one file-level pointer, and takes it all down in reverse. The constructor sets that pointer, the
 * destructor clears it, and current() reads it. The owner then drives the app with tick() for
 * frames and pump() for input and posted events.
 */
#include "runtime/platform/Runtime.h"

#include "runtime/display/FrameClock.h"
#include "runtime/files/DeviceFileSystem.h"

#include <stdexcept>

namespace tulvaro {

namespace {
Runtime* running = nullptr;
}

Runtime::Runtime() : Runtime(Settings{}) {}

Runtime::Runtime(Settings settings) : settings_(std::move(settings)) {
    // Checked before anything is published, so a second runtime that throws here leaves the first
    // one running.
    if (running)
        throw std::logic_error("one runtime at a time");
    files_ = std::make_unique<DeviceFileSystem>(
        settings_.deviceRoot.empty() ? DeviceFileSystem::defaultDeviceRoot() : settings_.deviceRoot, trace_);
    files_->setPackageFolder(settings_.packageFolder);
    if (!files_->setUserDirectory(settings_.userDirectory) ||
        (!settings_.storageDirectory.empty() && !files_->setStorageDirectory(settings_.storageDirectory)))
        throw std::invalid_argument("the runtime's settings name no device path: make it with create()");
    http_ = std::make_unique<HttpClient>(loop_, trace_);
    http_->setIdleTimeout(settings_.httpIdleTimeout);
    // Set after the settings checks, because a constructor that throws runs no destructor to clear
    // it, and before the stage is made, so that display code can already call current().
    running = this;
    stage_ = DisplayObject::make<Stage>();
}

Runtime::~Runtime() {
    // The display goes first: its objects may still talk to the services below while they go.
    stage_->removeChildren();
    stage_.reset();
    // Requests still under way let go of what their handlers hold.
    http_.reset();
    // Cleared only now, so that code run by the resets above can still call current().
    running = nullptr;
}

// Runs the path checks before constructing, so a bad path comes back as an Error that names it
// instead of an exception. A second runtime still throws.
Result<std::unique_ptr<Runtime>> Runtime::create(Settings settings) {
    auto check = [](const char* what, const std::string& path) -> Result<void> {
        if (auto normalized = DeviceFileSystem::normalizeDevicePath(path); !normalized)
            return Error::malformed(what + path + ": " + normalized.error().word());
        return {};
    };
    TRY(check("user directory ", settings.userDirectory));
    if (!settings.storageDirectory.empty())
        TRY(check("storage directory ", settings.storageDirectory));
    return std::make_unique<Runtime>(std::move(settings));
}

Runtime& Runtime::current() {
    if (!running)
        throw std::logic_error("no runtime is running");
    return *running;
}

bool Runtime::exists() {
    return running != nullptr;
}

void Runtime::tick() {
    FrameClock::tick(*stage_);
}

void Runtime::pump(EventLoop::Clock::duration maxWait) {
    loop_.pollOnce(maxWait);
    // Delivery follows the poll, so an event posted by a socket or timer handler goes out in the
    // same pump.
    loop_.deliverPosted();
}

bool Runtime::busy() const {
    return loop_.hasPosted() || http_->activeCount() > 0;
}

} // namespace tulvaro
