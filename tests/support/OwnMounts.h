#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace tulvaro::test {

// Runs body in a child process with a mount namespace of its own: what body mounts only it sees,
// and it all goes when the child ends. Returns body's result (128 + the signal when one ended the
// child), or nothing when the system gives the test no such namespace (not root, user namespaces
// off); body has not run then. Body runs in another process: what it finds must reach the test through files.
std::optional<int> runWithOwnMounts(const std::function<int()>& body);

// A tmpfs of that many bytes over folder; only inside body.
bool mountTmpfs(const std::filesystem::path& folder, std::uint64_t bytes);
void unmount(const std::filesystem::path& folder);

} // namespace tulvaro::test
