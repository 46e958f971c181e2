#pragma once

#include "runtime/base/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tulvaro {

class DeviceFileSystem;

// The app's file object: a file or folder of the device, or a file of the app package. A path
// that cannot be resolved (relative where it must be absolute, or leading out of the device or
// the package) makes an invalid reference that carries the reason, so the caller's next step
// fails with it rather than touching some other file.
class FileReference {
public:
    enum class Area { Device, Package };

    static FileReference device(const DeviceFileSystem& fileSystem, std::string_view absolutePath);
    static FileReference package(const DeviceFileSystem& fileSystem, std::string_view relativePath);

    // The path relative to this one, as a folder: userDirectory().resolve("Kalvex/x.swf").
    FileReference resolve(std::string_view relativePath) const;

    bool isValid() const { return !error_; }
    // Why the path could not be resolved; only for an invalid reference.
    const Error& error() const { return *error_; }
    Area area() const { return area_; }
    // Normalised: an absolute device path, or a package-relative path for a package file. An
    // invalid reference keeps the path as it was asked for, for messages.
    const std::string& devicePath() const { return path_; }
    // A regular file is there; a folder is not a stored movie.
    bool exists() const;
    Result<std::filesystem::path> hostPath() const;
    const DeviceFileSystem& fileSystem() const { return *fileSystem_; }

private:
    FileReference(const DeviceFileSystem& fileSystem, Area area, std::string_view asked,
                  Result<std::string> normalized);

    const DeviceFileSystem* fileSystem_;
    Area area_;
    std::string path_;
    std::optional<Error> error_;
};

} // namespace tulvaro
