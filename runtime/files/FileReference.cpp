/*
 * Builds references to device or package files and passes their disk questions to the file system.
 * Both factories normalise the path first and hand the result to the private constructor, which
 * keeps either the normalised path or the error. That stored error then decides whether later
 * calls reach the file system at all.
 */
#include "runtime/files/FileReference.h"

#include "runtime/files/DeviceFileSystem.h"

namespace tulvaro {

FileReference::FileReference(const DeviceFileSystem& fileSystem, Area area, std::string_view asked,
                             Result<std::string> normalized)
    : fileSystem_(&fileSystem), area_(area) {
    if (normalized) {
        path_ = normalized.release_value();
    } else {
        path_ = std::string(asked);
        error_ = normalized.release_error();
    }
}

FileReference FileReference::device(const DeviceFileSystem& fileSystem, std::string_view absolutePath) {
    return FileReference(fileSystem, Area::Device, absolutePath,
                         DeviceFileSystem::normalizeDevicePath(absolutePath));
}

FileReference FileReference::package(const DeviceFileSystem& fileSystem, std::string_view relativePath) {
    return FileReference(fileSystem, Area::Package, relativePath,
                         DeviceFileSystem::normalizePackagePath(relativePath));
}

FileReference FileReference::resolve(std::string_view relativePath) const {
    // Returned unchanged, so a chain of resolve() calls still reports the first error.
    if (!isValid())
        return *this;
    if (!relativePath.empty() && relativePath.front() == '/')
        return FileReference(*fileSystem_, area_, relativePath, ErrorCode::NotRelative);
    // The whole path is normalised again, so ".." may climb out of this folder but not above the
    // root: "/a/b" with "../c" becomes "/a/c".
    std::string joined = path_;
    if (!joined.empty() && joined.back() != '/')
        joined += '/';
    joined += relativePath;
    return area_ == Area::Device ? device(*fileSystem_, joined) : package(*fileSystem_, joined);
}

bool FileReference::exists() const {
    return !error_ && fileSystem_->holdsRegularFile(area_, path_);
}

Result<std::filesystem::path> FileReference::hostPath() const {
    if (error_)
        return *error_;
    return area_ == Area::Device ? fileSystem_->hostPathOfDevicePath(path_)
                                 : fileSystem_->hostPathOfPackagePath(path_);
}

} // namespace tulvaro
