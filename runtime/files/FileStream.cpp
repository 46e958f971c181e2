#include "runtime/files/FileStream.h"

#include "runtime/base/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace tulvaro {

namespace fs = std::filesystem;

namespace {

// Every folder from the top of the path down, each one either made or already a folder.
FileStatus makeFolders(const fs::path& folder) {
    fs::path prefix;
    for (const fs::path& part : folder) {
        prefix /= part;
        if (::mkdir(prefix.c_str(), 0755) == 0)
            continue;
        if (errno != EEXIST)
            return FileStatus::fromErrno(errno);
        struct stat info {};
        if (::stat(prefix.c_str(), &info) != 0)
            return FileStatus::fromErrno(errno);
        if (!S_ISDIR(info.st_mode))
            return FileStatus::fromErrno(ENOTDIR);
    }
    return FileStatus::success();
}

// Makes a completed rename survive a power cut. Best effort: the new file is already in place,
// and a failure here cannot be undone.
void syncFolder(const fs::path& folder) {
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

FileStream::~FileStream() {
    discard();
}

FileStatus FileStream::open(const FileReference& file, FileMode mode) {
    if (isOpen())
        return FileStatus::failure("already-open");
    mode_ = mode;
    devicePath_ = file.devicePath();
    if (mode == FileMode::Read) {
        FileResult<fs::path> host = file.hostPath();
        return host.ok() ? openForReading(host.value) : host.status;
    }
    FileStatus status = openForWriting(file);
    if (!status)
        Trace::emit("write failed " + devicePath_ + " " + status.reason());
    return status;
}

FileStatus FileStream::openForReading(const fs::path& host) {
    int descriptor = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return FileStatus::fromErrno(errno);
    // A folder opens for reading too; it only fails later, at the first read.
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        FileStatus status =
            S_ISDIR(info.st_mode) ? FileStatus::fromErrno(EISDIR) : FileStatus::failure("not-a-regular-file");
        ::close(descriptor);
        return status;
    }
    descriptor_ = descriptor;
    return FileStatus::success();
}

FileStatus FileStream::openForWriting(const FileReference& file) {
    if (!file.isValid())
        return file.error();
    if (file.area() == FileReference::Area::Package)
        return FileStatus::failure("read-only");
    FileResult<fs::path> host = file.hostPath();
    if (!host.ok())
        return host.status;
    if (!host.value.has_filename() || file.devicePath() == "/")
        return FileStatus::fromErrno(EISDIR);
    if (FileStatus made = makeFolders(host.value.parent_path()); !made)
        return made;
    // Asked again now that the folders exist: a symlink among them may point out of the device.
    host = file.hostPath();
    if (!host.ok())
        return host.status;

    // Built piece by piece: GCC 12 at -O3 takes the one-expression form for an overlapping copy.
    std::string name = ".";
    name += host.value.filename().string();
    name += ".tmp-XXXXXX";
    std::string pattern = (host.value.parent_path() / name).string();
    int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0)
        return FileStatus::fromErrno(errno);
    // mkostemp makes the file private to its owner; a stored movie is shared storage.
    if (::fchmod(descriptor, 0644) != 0) {
        FileStatus status = FileStatus::fromErrno(errno);
        ::close(descriptor);
        ::unlink(pattern.c_str());
        return status;
    }
    descriptor_ = descriptor;
    target_ = host.value;
    temporary_ = pattern;
    written_ = 0;
    writeError_ = FileStatus::success();
    return FileStatus::success();
}

FileStatus FileStream::readAll(Bytes& buffer, std::uint64_t maxBytes) {
    if (!isOpen())
        return FileStatus::failure("not-open");
    if (mode_ != FileMode::Read)
        return FileStatus::failure("not-readable");
    struct stat info {};
    if (::fstat(descriptor_, &info) != 0)
        return FileStatus::fromErrno(errno);
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes)
        return FileStatus::failure("too-large");

    // Sized from the file, and grown should the file grow while it is read, but never past one
    // byte over the limit: that byte tells a file that grew too large.
    std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, SIZE_MAX - 1)) + 1;
    try {
        Bytes data(std::min(static_cast<std::size_t>(info.st_size) + 1, room));
        std::size_t filled = 0;
        for (;;) {
            if (filled == data.size()) {
                if (filled == room)
                    return FileStatus::failure("too-large");
                data.resize(std::min(room, data.size() * 2));
            }
            ssize_t count =
                ::pread(descriptor_, data.data() + filled, data.size() - filled, static_cast<off_t>(filled));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return FileStatus::fromErrno(errno);
            if (count == 0)
                break;
            filled += static_cast<std::size_t>(count);
        }
        data.resize(filled);
        buffer = std::move(data);
    } catch (const std::bad_alloc&) {
        return FileStatus::failure("out-of-memory");
    }
    return FileStatus::success();
}

FileStatus FileStream::write(std::span<const std::uint8_t> bytes) {
    if (!isOpen())
        return FileStatus::failure("not-open");
    if (mode_ != FileMode::Write)
        return FileStatus::failure("not-writable");
    if (!writeError_)
        return writeError_;
    while (!bytes.empty()) {
        int fault = injectedFault(Step::Write);
        ssize_t count = fault ? -1 : ::write(descriptor_, bytes.data(), bytes.size());
        int error = fault ? fault : errno;
        if (count < 0 && error == EINTR)
            continue;
        if (count < 0) {
            writeError_ = FileStatus::fromErrno(error);
            return writeError_;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(count));
        written_ += static_cast<std::uint64_t>(count);
    }
    return FileStatus::success();
}

FileStatus FileStream::close() {
    if (!isOpen())
        return FileStatus::failure("not-open");
    if (mode_ == FileMode::Read) {
        discard();
        return FileStatus::success();
    }
    FileStatus status = commit();
    if (status)
        Trace::emit("write " + devicePath_ + " " + std::to_string(written_));
    else
        Trace::emit("write failed " + devicePath_ + " " + status.reason());
    return status;
}

FileStatus FileStream::commit() {
    if (!writeError_) {
        FileStatus status = writeError_;
        discard();
        return status;
    }
    int fault = injectedFault(Step::Sync);
    if (fault || ::fsync(descriptor_) != 0) {
        FileStatus status = FileStatus::fromErrno(fault ? fault : errno);
        discard();
        return status;
    }
    // Close can report a deferred write error (NFS, quotas); the descriptor is gone either way.
    int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0) {
        FileStatus status = FileStatus::fromErrno(errno);
        discard();
        return status;
    }
    fault = injectedFault(Step::Rename);
    if (fault || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        FileStatus status = FileStatus::fromErrno(fault ? fault : errno);
        discard();
        return status;
    }
    temporary_.clear();
    syncFolder(target_.parent_path());
    return FileStatus::success();
}

void FileStream::discard() {
    if (isOpen()) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

} // namespace tulvaro
