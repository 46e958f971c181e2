#include "tests/support/OwnMounts.h"

#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tulvaro::test {

namespace {

// The child's exit status when it got no namespace.
constexpr int noNamespace = 125;

bool writeProcFile(const char* path, const std::string& text) {
    int descriptor = ::open(path, O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bool written = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(descriptor);
    return written;
}

// Root may make a mount namespace at once; anyone else first becomes root of a user namespace
// of their own.
bool enterOwnMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        uid_t uid = ::getuid();
        gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Nothing mounted here may show in the namespace the test started in.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

} // namespace

std::optional<int> runWithOwnMounts(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0)
        ::_exit(enterOwnMountNamespace() ? body() : noNamespace);
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return std::nullopt;
    // A child that a signal ended reports it as a shell does.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    if (WEXITSTATUS(status) == noNamespace)
        return std::nullopt;
    return WEXITSTATUS(status);
}

bool mountTmpfs(const std::filesystem::path& folder, std::uint64_t bytes) {
    std::string options = "size=" + std::to_string(bytes);
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

void unmount(const std::filesystem::path& folder) {
    ::umount2(folder.c_str(), MNT_DETACH);
}

} // namespace tulvaro::test
