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

// The host file behind a '/'-separated path inside a host folder, provided that, folded and with
// every symlink that exists on the way followed, it still lies inside that folder (compared by
// path components, so "D-evil" is not inside "D"). Otherwise `escape`.
Result<std::filesystem::path> pathInsideFolder(const std::filesystem::path& folder, std::string_view relative,
                                               ErrorCode escape);

} // namespace tulvaro
