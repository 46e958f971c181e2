#pragma once

#include "runtime/base/Result.h"
#include "runtime/base/Trace.h"
#include "runtime/display/Stage.h"
#include "runtime/loop/EventLoop.h"
#include "runtime/net/HttpClient.h"
#include "runtime/platform/Application.h"
#include "runtime/platform/ClassRegistry.h"
#include "runtime/platform/SoundMixer.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace tulvaro {

class DeviceFileSystem;

// The platform the app runs on: one thread, one loop, one stage. Frame scripts and handlers
// reach it through Runtime::current(), as platform code reaches its device.
class Runtime {
public:
    struct Settings {
        // The host folder that holds the device's storage, and the read-only app package.
        std::filesystem::path deviceRoot;
        std::filesystem::path packageFolder;
        // Where this device mounts shared storage (an absolute device path).
        std::string userDirectory = "/storage/emulated/0";
        // The app's own storage directory, an absolute device path the device picks for the app.
        std::string storageDirectory;
        // Answer to storage permission requests.
        bool grantStoragePermission = true;
        // An HTTP request that receives nothing for this long fails.
        std::chrono::milliseconds httpIdleTimeout = HttpClient::defaultIdleTimeout;
    };

    // For settings from outside, such as a command line: says why they make no device.
    static Result<std::unique_ptr<Runtime>> create(Settings settings);
    Runtime();
    // The settings must be good: a user directory that is no absolute device path is a program
    // error (std::invalid_argument).
    explicit Runtime(Settings settings);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime now running; there is one at a time.
    static Runtime& current();
    static bool exists();

    const Settings& settings() const { return settings_; }
    EventLoop& loop() { return loop_; }
    Stage& stage() { return *stage_; }
    Application& application() { return application_; }
    SoundMixer& sounds() { return sounds_; }
    ClassRegistry& classes() { return classes_; }
    DeviceFileSystem& files() { return *files_; }
    HttpClient& http() { return *http_; }
    Trace& trace() { return trace_; }

    // One frame of the frame clock.
    void tick();
    // Runs what the sockets and timers have ready (waiting at most maxWait), then delivers the
    // events that came in.
    void pump(EventLoop::Clock::duration maxWait);
    // A load, probe or download is under way, or an event waits for delivery.
    bool busy() const;

private:
    Settings settings_;
    // First in, last out: every service below traces through it.
    Trace trace_;
    EventLoop loop_;
    std::unique_ptr<DeviceFileSystem> files_;
    std::unique_ptr<HttpClient> http_;
    std::shared_ptr<Stage> stage_;
    Application application_{trace_};
    SoundMixer sounds_{trace_};
    ClassRegistry classes_;
};

} // namespace tulvaro
