/*
 * The default calls behind a stream's writes, each handed on to Linux. The object keeps no state,
 * so one instance from system() can serve many streams.
 */
#include "runtime/files/FileStreamCalls.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tulvaro {

int FileStreamCalls::openUnnamed(const char* folder) {
    // Without O_EXCL here, since that flag would forbid link() from naming the file later.
    return ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
}

int FileStreamCalls::openNamed(char* pattern) {
    // The trailing XXXXXX is overwritten in place, so the caller's buffer holds the real name
    // afterwards.
    return ::mkostemp(pattern, O_CLOEXEC);
}

ssize_t FileStreamCalls::write(int descriptor, const void* data, std::size_t size) {
    return ::write(descriptor, data, size);
}

int FileStreamCalls::startWriteback(int descriptor, std::uint64_t offset, std::uint64_t length) {
    return ::sync_file_range(descriptor, static_cast<off_t>(offset), static_cast<off_t>(length),
                             SYNC_FILE_RANGE_WRITE);
}

int FileStreamCalls::fsync(int descriptor) {
    return ::fsync(descriptor);
}

int FileStreamCalls::link(int descriptor, const char* path) {
    // Through /proc, which any user may do; linking the descriptor itself (AT_EMPTY_PATH) takes a
    // privilege.
    std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    // The /proc entry is itself a symlink; without AT_SYMLINK_FOLLOW the call would try to link
    // that entry and not the open file.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW);
}

int FileStreamCalls::rename(const char* from, const char* to) {
    return std::rename(from, to);
}

int FileStreamCalls::syncFolder(const char* folder) {
    // A folder cannot be opened for writing, and fsync accepts a read-only descriptor.
    int descriptor = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    int synced = ::fsync(descriptor);
    ::close(descriptor);
    return synced;
}

FileStreamCalls& FileStreamCalls::system() {
    static FileStreamCalls calls;
    return calls;
}

} // namespace tulvaro
