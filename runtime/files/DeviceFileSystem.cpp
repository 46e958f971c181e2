/*
 * Maps device paths and package paths to files on the host, each kind under its own folder. A
 * folder is made absolute and its real location looked up when it is set, not on each request. A
 * request for a host path then normalises the given path as text and hands it to
 * pathInsideFolder() with both forms of the folder; failures come back as a Result.
 */
#include "runtime/files/DeviceFileSystem.h"

#include "runtime/files/FolderPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace tulvaro {

namespace fs = std::filesystem;

fs::path DeviceFileSystem::defaultDeviceRoot() {
    fs::path dataHome;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
        dataHome = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // An empty HOME counts as unset, and the home directory of the user's account entry takes
        // its place. With HOME=/home/user the result is /home/user/.local/share/tulvaro/device.
        if (!home || !*home) {
            const passwd* user = ::getpwuid(::getuid());
            home = user ? user->pw_dir : "";
        }
        dataHome = fs::path(home) / ".local" / "share";
    }
    return dataHome / "tulvaro" / "device";
}

DeviceFileSystem::DeviceFileSystem(const fs::path& deviceRoot, const Trace& trace) : trace_(trace) {
    std::error_code ignored; // an empty root stays empty and every host path fails
    // Made absolute now, so that a later change of the working directory does not move the root.
    root_ = withoutTrailingSeparator(fs::absolute(deviceRoot, ignored).lexically_normal());
    if (!root_.empty())
        realRoot_ = realFolderOf(root_);
}

Result<void> DeviceFileSystem::setUserDirectory(std::string_view devicePath) {
    // On a bad path TRY returns before the assignment, so the earlier directory stays.
    userDirectory_ = TRY(normalizeDevicePath(devicePath));
    return {};
}

Result<void> DeviceFileSystem::setStorageDirectory(std::string_view devicePath) {
    storageDirectory_ = TRY(normalizeDevicePath(devicePath));
    return {};
}

void DeviceFileSystem::setPackageFolder(const fs::path& folder) {
    std::error_code ignored;
    package_ = withoutTrailingSeparator(fs::absolute(folder, ignored).lexically_normal());
    realPackage_ = package_.empty() ? Result<fs::path>(ErrorCode::NoPackage) : realFolderOf(package_);
}

FileReference DeviceFileSystem::userDirectory() const {
    return FileReference::device(*this, userDirectory_);
}

FileReference DeviceFileSystem::storageDirectory() const {
    return FileReference::device(*this, storageDirectory_);
}

FileReference DeviceFileSystem::file(std::string_view absoluteDevicePath) const {
    return FileReference::device(*this, absoluteDevicePath);
}

FileReference DeviceFileSystem::packageFile(std::string_view relativePath) const {
    return FileReference::package(*this, relativePath);
}

Result<std::string> DeviceFileSystem::normalizeDevicePath(std::string_view absolutePath) {
    // A NUL would cut the path short at the system call.
    if (absolutePath.find('\0') != std::string_view::npos)
        return Error(ErrorCode::InvalidPath);
    if (absolutePath.empty() || absolutePath.front() != '/')
        return Error(ErrorCode::NotAbsolute);
    return foldPath(absolutePath, true, ErrorCode::EscapesDevice);
}

Result<std::string> DeviceFileSystem::normalizePackagePath(std::string_view relativePath) {
    if (relativePath.find('\0') != std::string_view::npos)
        return Error(ErrorCode::InvalidPath);
    if (!relativePath.empty() && relativePath.front() == '/')
        return Error(ErrorCode::NotRelative);
    return foldPath(relativePath, false, ErrorCode::EscapesPackage);
}

// Normalised again here: these two are the only way from a path to a host file.
Result<fs::path> DeviceFileSystem::hostPathOfDevicePath(std::string_view devicePath) const {
    if (root_.empty())
        return Error(ErrorCode::NoDeviceRoot);
    // Kept in a named string because the view passed on below points into it.
    std::string normalized = TRY(normalizeDevicePath(devicePath));
    // Dropping the leading '/' makes the path relative to the root: "/docs/a.txt" becomes
    // "docs/a.txt".
    return pathInsideFolder(root_, TRY(realRoot_), std::string_view(normalized).substr(1),
                            ErrorCode::EscapesDevice);
}

Result<fs::path> DeviceFileSystem::hostPathOfPackagePath(std::string_view packagePath) const {
    if (package_.empty())
        return Error(ErrorCode::NoPackage);
    std::string normalized = TRY(normalizePackagePath(packagePath));
    return pathInsideFolder(package_, TRY(realPackage_), normalized, ErrorCode::EscapesPackage);
}

// Answers false for a folder that is not set or whose lookup failed, where the host path methods
// return an error. The path must already be normalised: substr(1) on an empty device path throws
// std::out_of_range.
bool DeviceFileSystem::holdsRegularFile(FileReference::Area area, std::string_view normalizedPath) const {
    bool device = area == FileReference::Area::Device;
    const fs::path& folder = device ? root_ : package_;
    const Result<fs::path>& real = device ? realRoot_ : realPackage_;
    if (folder.empty() || !real)
        return false;
    // Normalised paths hold no "." or ".."; a device path's leading '/' is not part of the host's.
    std::string_view relative = device ? normalizedPath.substr(1) : normalizedPath;
    // Joining an absolute path would replace the folder, and joining an empty one would add a
    // trailing separator; hence the stripped '/' and the separate case for the folder itself.
    return regularFileInsideFolder(relative.empty() ? folder : folder / fs::path(relative), *real);
}

} // namespace tulvaro
