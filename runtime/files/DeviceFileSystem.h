#pragma once

#include "runtime/base/Result.h"
#include "runtime/base/Trace.h"
#include "runtime/files/FileReference.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tulvaro {

// The device's storage, kept in a host folder: the device path "/storage/emulated/0/a.swf" is the
// host file ROOT/storage/emulated/0/a.swf. No device path reaches outside the root, whether by
// ".." or by a symlink inside the device that points out of it. The app package is a separate,
// read-only host folder whose files are named by package-relative paths.
class DeviceFileSystem {
public:
    static constexpr std::string_view defaultUserDirectory = "/storage/emulated/0";

    // $XDG_DATA_HOME (or ~/.local/share)/tulvaro/device.
    static std::filesystem::path defaultDeviceRoot();

    // Saves through this file system trace to `trace`.
    DeviceFileSystem(const std::filesystem::path& deviceRoot, const Trace& trace);

    const std::filesystem::path& deviceRoot() const { return root_; }
    const Trace& trace() const { return trace_; }

    // Devices differ in where shared storage is mounted; the path must be an absolute device path.
    Result<void> setUserDirectory(std::string_view devicePath);
    // The app's own folder, which no other app reads; the device picks it per app.
    Result<void> setStorageDirectory(std::string_view devicePath);
    void setPackageFolder(const std::filesystem::path& folder);
    const std::filesystem::path& packageFolder() const { return package_; }

    FileReference userDirectory() const;
    // Invalid (not-absolute) until it is set.
    FileReference storageDirectory() const;
    FileReference file(std::string_view absoluteDevicePath) const;
    FileReference packageFile(std::string_view relativePath) const;

    // Lexical only: "." and ".." are folded without looking at the disk. A ".." above the device
    // root, or above the package folder, is an error.
    static Result<std::string> normalizeDevicePath(std::string_view absolutePath);
    static Result<std::string> normalizePackagePath(std::string_view relativePath);

    // The host file behind a device or package path, refused when symlinks on the way lead outside.
    Result<std::filesystem::path> hostPathOfDevicePath(std::string_view devicePath) const;
    Result<std::filesystem::path> hostPathOfPackagePath(std::string_view packagePath) const;
    // Whether a regular file is at the normalised path of the area, inside it: the test a list
    // entry makes of every lookup path, so it looks at the disk as little as it can.
    bool holdsRegularFile(FileReference::Area area, std::string_view normalizedPath) const;

private:
    const Trace& trace_;
    std::filesystem::path root_;
    // The root and the package folder with their symlinks followed, resolved once when they are set.
    Result<std::filesystem::path> realRoot_{ErrorCode::NoDeviceRoot};
    std::string userDirectory_{defaultUserDirectory};
    std::string storageDirectory_;
    std::filesystem::path package_;
    Result<std::filesystem::path> realPackage_{ErrorCode::NoPackage};
};

} // namespace tulvaro
