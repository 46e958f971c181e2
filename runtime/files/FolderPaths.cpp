#include "runtime/files/FolderPaths.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace tulvaro {

namespace fs = std::filesystem;

namespace {

bool isWithin(const fs::path& path, const fs::path& base) {
    auto ends = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
    return ends.first == base.end();
}

} // namespace

fs::path withoutTrailingSeparator(fs::path path) {
    if (!path.has_filename() && path.has_relative_path())
        path = path.parent_path();
    return path;
}

Result<std::string> foldPath(std::string_view path, bool absolute, ErrorCode escape) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.empty())
                return escape;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string joined = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            joined += '/';
        joined += parts[i];
    }
    return joined;
}

Result<fs::path> pathInsideFolder(const fs::path& folder, std::string_view relative, ErrorCode escape) {
    std::string folded = TRY(foldPath(relative, false, escape));
    fs::path host = folded.empty() ? folder : folder / fs::path(folded);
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

} // namespace tulvaro
