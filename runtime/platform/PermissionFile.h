#pragma once

#include "runtime/base/ListenerList.h"

#include <memory>
#include <string>

namespace tulvaro {

enum class PermissionStatus { Granted, Denied };

// A file object through which the storage permission is asked for. Each request is answered
// later, through the event queue, by one permission-status event.
class PermissionFile : public std::enable_shared_from_this<PermissionFile> {
public:
    explicit PermissionFile(std::string devicePath) : devicePath_(std::move(devicePath)) {}

    const std::string& devicePath() const { return devicePath_; }
    ListenerList<PermissionStatus>& permissionStatus() { return permissionStatus_; }
    void requestPermission();

private:
    std::string devicePath_;
    ListenerList<PermissionStatus> permissionStatus_;
};

} // namespace tulvaro
