/*
 * Keeps paths inside a folder in two stages: foldPath() removes "." and ".." from the text alone,
 * then the real path, with symlinks followed, is compared with the folder's real path.
 * pathInsideFolder() does both and also accepts paths that do not exist yet, while
 * regularFileInsideFolder() asks the kernel about one existing file.
 */
#include "runtime/files/FolderPaths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tulvaro {

namespace fs = std::filesystem;

namespace {

// Compares whole components, so "/a/bc" is not within "/a/b", while "/a/b" is within itself. The
// base must have no trailing separator: it would add an empty last component that matches nothing
// below it.
bool isWithin(const fs::path& path, const fs::path& base) {
    auto ends = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
    return ends.first == base.end();
}

} // namespace

fs::path withoutTrailingSeparator(fs::path path) {
    // "/a/b/" becomes "/a/b"; "/" has no relative part and stays as it is.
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
            // "a/../../b" fails here: the first ".." removes "a" and the second finds nothing left
            // to remove.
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

Result<fs::path> realFolderOf(const fs::path& folder) {
    std::error_code error;
    // Follows symlinks in the part that exists and appends the rest, so a file about to be created
    // has a real path too.
    fs::path real = withoutTrailingSeparator(fs::weakly_canonical(folder, error));
    if (error)
        return Error::fromErrno(error.value());
    return real;
}

Result<fs::path> pathInsideFolder(const fs::path& folder, const fs::path& realFolder,
                                  std::string_view relative, ErrorCode escape) {
    std::string folded = TRY(foldPath(relative, false, escape));
    // Joining an empty path would leave a trailing separator on the folder.
    fs::path host = folded.empty() ? folder : folder / fs::path(folded);
    fs::path realHost = TRY(realFolderOf(host));
    if (!isWithin(realHost, realFolder))
        return escape;
    // The path as joined, with its symlinks unresolved; the real path serves only for the check.
    return host;
}

Result<fs::path> pathInsideFolder(const fs::path& folder, std::string_view relative, ErrorCode escape) {
    return pathInsideFolder(folder, TRY(realFolderOf(folder)), relative, escape);
}

bool regularFileInsideFolder(const fs::path& host, const fs::path& realFolder) {
    // A path without a symlink anywhere is its own real path; the kernel tells that in the same
    // open that finds the file. Only where a symlink is on the way (or the kernel cannot tell) does
    // the real path come from the name the kernel gives the descriptor.
    open_how how{};
    // O_PATH only locates the file, so it needs no read permission on it and does not wait on a
    // FIFO.
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    int descriptor = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, host.c_str(), &how, sizeof how));
    bool direct = descriptor >= 0;
    // Other errors, such as ENOENT for a missing file, skip the second open and end as false.
    if (!direct && (errno == ELOOP || errno == ENOSYS || errno == EXDEV))
        descriptor = ::open(host.c_str(), O_PATH | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat info {};
    bool inside = false;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        if (direct) {
            // Compared as text, so host must already be free of "..".
            inside = isWithin(host, realFolder);
        } else {
            char real[PATH_MAX];
            std::string self = "/proc/self/fd/" + std::to_string(descriptor);
            ssize_t length = ::readlink(self.c_str(), real, sizeof real);
            // readlink cuts a long name without an error, so a result that fills the buffer counts
            // as outside.
            inside = length > 0 && static_cast<std::size_t>(length) < sizeof real &&
                     isWithin(fs::path(std::string(real, static_cast<std::size_t>(length))), realFolder);
        }
    }
    ::close(descriptor);
    return inside;
}

} // namespace tulvaro
