/*
 * Answers a storage permission request from the runtime's settings, not at once but through a task
 * posted to the event loop.
 */
#include "runtime/platform/PermissionFile.h"

#include "runtime/base/Trace.h"
#include "runtime/platform/Runtime.h"

namespace tulvaro {

void PermissionFile::requestPermission() {
    auto& runtime = Runtime::current();
    runtime.trace().emit("permission request " + devicePath_);
    PermissionStatus answer =
        runtime.settings().grantStoragePermission ? PermissionStatus::Granted : PermissionStatus::Denied;
    // The task holds the file weakly, so a file dropped before delivery is not kept alive and gets
    // no event.
    std::weak_ptr<PermissionFile> weak = weak_from_this();
    runtime.loop().post([weak, answer] {
        if (auto file = weak.lock())
            file->permissionStatus().dispatch(answer);
    });
}

} // namespace tulvaro
