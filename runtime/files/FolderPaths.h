#pragma once

#include "runtime/base/Result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tulvaro {

// "/a/b/" as "/a/b": one folder, however it is written.
std::filesystem::path withoutTrailingSeparator(std::filesystem::path path);

// A '/'-separated path with "." and ".." folded out, lexically: nothing on the disk is looked at.
// It keeps a leading '/' when `absolute`; a ".." that climbs above its start is `escape`.
Result<std::string> foldPath(std::string_view path, bool absolute, ErrorCode escape);

// The folder with every symlink on its way followed, as far as it exists: what paths inside it are
// compared with.
Result<std::filesystem::path> realFolderOf(const std::filesystem::path& folder);

// The host file behind a '/'-separated path inside a host folder, provided that, folded and with
// every symlink that exists on the way followed, it still lies inside that folder (compared by
// path components, so "D-evil" is not inside "D"). Otherwise `escape`. realFolder is the folder's
// realFolderOf().
Result<std::filesystem::path> pathInsideFolder(const std::filesystem::path& folder,
                                               const std::filesystem::path& realFolder,
                                               std::string_view relative, ErrorCode escape);
// The same for a folder resolved on the spot.
Result<std::filesystem::path> pathInsideFolder(const std::filesystem::path& folder, std::string_view relative,
                                               ErrorCode escape);

// Whether a regular file is at the host path and, its symlinks followed, inside the real folder:
// one system call where nothing is there, a few where something is.
bool regularFileInsideFolder(const std::filesystem::path& host, const std::filesystem::path& realFolder);

} // namespace tulvaro
