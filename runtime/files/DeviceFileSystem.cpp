#include "runtime/files/DeviceFileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tulvaro {

namespace fs = std::filesystem;

namespace {

// Folds "." and ".." out of a '/'-separated path; false when a ".." climbs above its start.
bool foldParts(std::string_view path, std::vector<std::string_view>& parts) {
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.empty())
                return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    return true;
}

std::string joinParts(const std::vector<std::string_view>& parts, bool absolute) {
    std::string joined = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            joined += '/';
        joined += parts[i];
    }
    return joined;
}

// "/a/b/" and "/a/b" must compare as the same folder.
fs::path withoutTrailingSeparator(fs::path path) {
    if (!path.has_filename() && path.has_relative_path())
        path = path.parent_path();
    return path;
}

bool isWithin(const fs::path& path, const fs::path& base) {
    auto ends = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
    return ends.first == base.end();
}

// The host file for a path inside a folder, provided that, with every symlink that exists on the
// way followed, it still lies inside that folder.
Result<fs::path> containedHostPath(const fs::path& folder, std::string_view relative, ErrorCode escape) {
    fs::path host = relative.empty() ? folder : folder / fs::path(relative);
    std::error_code error;
    fs::path realFolder = withoutTrailingSeparator(fs::weakly_canonical(folder, error));
    if (error)
        return Error::fromErrno(error.value());
    fs::path realHost = withoutTrailingSeparator(fs::weakly_canonical(host, error));
    if (error)
        return Error::fromErrno(error.value());
    if (!isWithin(realHost, realFolder))
        return escape;
    return host;
}

} // namespace

fs::path DeviceFileSystem::defaultDeviceRoot() {
    fs::path dataHome;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
        dataHome = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* user = ::getpwuid(::getuid());
            home = user ? user->pw_dir : "";
        }
        dataHome = fs::path(home) / ".local" / "share";
    }
    return dataHome / "tulvaro" / "device";
}

DeviceFileSystem::DeviceFileSystem(const fs::path& deviceRoot) {
    std::error_code ignored; // an empty root stays empty and every host path fails
    root_ = withoutTrailingSeparator(fs::absolute(deviceRoot, ignored).lexically_normal());
}

Result<void> DeviceFileSystem::setUserDirectory(std::string_view devicePath) {
    userDirectory_ = TRY(normalizeDevicePath(devicePath));
    return {};
}

void DeviceFileSystem::setPackageFolder(const fs::path& folder) {
    std::error_code ignored;
    package_ = withoutTrailingSeparator(fs::absolute(folder, ignored).lexically_normal());
}

FileReference DeviceFileSystem::userDirectory() const {
    return FileReference::device(*this, userDirectory_);
}

FileReference DeviceFileSystem::storageDirectory() const {
    return FileReference::device(*this, storageDirectoryPath);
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
    std::vector<std::string_view> parts;
    if (!foldParts(absolutePath, parts))
        return Error(ErrorCode::EscapesDevice);
    return joinParts(parts, true);
}

Result<std::string> DeviceFileSystem::normalizePackagePath(std::string_view relativePath) {
    if (relativePath.find('\0') != std::string_view::npos)
        return Error(ErrorCode::InvalidPath);
    if (!relativePath.empty() && relativePath.front() == '/')
        return Error(ErrorCode::NotRelative);
    std::vector<std::string_view> parts;
    if (!foldParts(relativePath, parts))
        return Error(ErrorCode::EscapesPackage);
    return joinParts(parts, false);
}

// Normalised again here: these two are the only way from a path to a host file.
Result<fs::path> DeviceFileSystem::hostPathOfDevicePath(std::string_view devicePath) const {
    if (root_.empty())
        return Error(ErrorCode::NoDeviceRoot);
    std::string normalized = TRY(normalizeDevicePath(devicePath));
    return containedHostPath(root_, std::string_view(normalized).substr(1), ErrorCode::EscapesDevice);
}

Result<fs::path> DeviceFileSystem::hostPathOfPackagePath(std::string_view packagePath) const {
    if (package_.empty())
        return Error(ErrorCode::NoPackage);
    std::string normalized = TRY(normalizePackagePath(packagePath));
    return containedHostPath(package_, normalized, ErrorCode::EscapesPackage);
}

} // namespace tulvaro
