#include "runtime/platform/PermissionFile.h"

#include "runtime/base/Trace.h"
#include "runtime/platform/Runtime.h"

namespace tulvaro {

void PermissionFile::requestPermission() {
    Trace::emit("permission request " + devicePath_);
    auto& runtime = Runtime::current();
    PermissionStatus answer =
        runtime.settings().grantStoragePermission ? PermissionStatus::Granted : PermissionStatus::Denied;
    std::weak_ptr<PermissionFile> weak = weak_from_this();
    runtime.loop().post([weak, answer] {
        if (auto file = weak.lock())
            file->permissionStatus().dispatch(answer);
    });
}

} // namespace tulvaro
