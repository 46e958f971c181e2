#include "runtime/files/FileStream.h"

#include "runtime/base/Trace.h"
#include "runtime/files/DeviceFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tulvaro {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view temporaryMark = ".tmp-";
constexpr std::string_view suffixLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t suffixLength = 6;
constexpr std::uint64_t writebackStep = 8u << 20;

// ".NAME.tmp-" and the suffix: a temporary file of ours beside NAME. Built piece by piece: GCC 12
// at -O3 takes the one-expression form for an overlapping copy.
std::string temporaryName(const fs::path& target, std::string_view suffix) {
    std::string name = ".";
    name += target.filename().string();
    name += temporaryMark;
    name += suffix;
    return name;
}

bool isTemporaryName(std::string_view name) {
    if (name.size() <= 1 + temporaryMark.size() + suffixLength || name.front() != '.')
        return false;
    std::string_view suffix = name.substr(name.size() - suffixLength);
    return name.substr(name.size() - suffixLength - temporaryMark.size()).starts_with(temporaryMark) &&
           suffix.find_first_not_of(suffixLetters) == std::string_view::npos;
}

std::string randomSuffix() {
    // One per thread: saves name their files from worker threads too.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, suffixLetters.size() - 1);
    std::string suffix;
    for (std::size_t i = 0; i < suffixLength; ++i)
        suffix += suffixLetters[letter(generator)];
    return suffix;
}

// Removes the temporaries of the folder that no stream holds: what a crash left there.
void removeLeftovers(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!isTemporaryName(it->path().filename().string()))
            continue;
        int descriptor = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat info {};
        if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(descriptor);
    }
}

// Every folder from the top of the path down, each one either made or already a folder.
Result<void> makeFolders(const fs::path& folder) {
    fs::path prefix;
    for (const fs::path& part : folder) {
        prefix /= part;
        if (::mkdir(prefix.c_str(), 0755) == 0)
            continue;
        if (errno != EEXIST)
            return Error::fromErrno(errno);
        struct stat info {};
        if (::stat(prefix.c_str(), &info) != 0)
            return Error::fromErrno(errno);
        if (!S_ISDIR(info.st_mode))
            return Error::fromErrno(ENOTDIR);
    }
    return {};
}

} // namespace

FileStream::~FileStream() {
    discard();
}

Result<void> FileStream::open(const FileReference& file, FileMode mode) {
    if (isOpen())
        return Error(ErrorCode::AlreadyOpen);
    if (mode == FileMode::Read) {
        mode_ = mode;
        devicePath_ = file.devicePath();
        trace_ = &file.fileSystem().trace();
        return openForReading(TRY(file.hostPath()));
    }
    Result<void> status = openToWrite(file);
    if (!status)
        traceSave(status);
    return status;
}

Result<void> FileStream::openToWrite(const FileReference& file) {
    if (isOpen())
        return Error(ErrorCode::AlreadyOpen);
    mode_ = FileMode::Write;
    devicePath_ = file.devicePath();
    trace_ = &file.fileSystem().trace();
    return openForWriting(file);
}

void FileStream::traceSave(const Trace& trace, std::string_view devicePath, std::uint64_t bytes,
                           const Result<void>& outcome) {
    std::string path(devicePath);
    if (outcome)
        trace.emit("write " + path + " " + std::to_string(bytes));
    else
        trace.emit("write failed " + path + " " + outcome.error().word());
}

Result<void> FileStream::openForReading(const fs::path& host) {
    int descriptor = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return Error::fromErrno(errno);
    // A folder opens for reading too; it only fails later, at the first read.
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        Error error = S_ISDIR(info.st_mode) ? Error::fromErrno(EISDIR) : Error(ErrorCode::NotARegularFile);
        ::close(descriptor);
        return error;
    }
    descriptor_ = descriptor;
    return {};
}

Result<void> FileStream::openForWriting(const FileReference& file) {
    if (file.area() == FileReference::Area::Package)
        return ErrorCode::ReadOnly;
    fs::path host = TRY(file.hostPath());
    if (!host.has_filename() || file.devicePath() == "/")
        return Error::fromErrno(EISDIR);
    TRY(makeFolders(host.parent_path()));
    // Asked again now that the folders exist: a symlink among them may point out of the device.
    host = TRY(file.hostPath());
    removeLeftovers(host.parent_path());
    return openTemporary(host);
}

Result<void> FileStream::openTemporary(const fs::path& target) {
    fs::path folder = target.parent_path();
    std::string named;
    int descriptor = calls_->openUnnamed(folder.c_str());
    // EISDIR: a kernel that knows no unnamed files sees a folder opened for writing.
    if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        named = (folder / temporaryName(target, "XXXXXX")).string();
        descriptor = calls_->openNamed(named.data());
    }
    if (descriptor < 0)
        return Error::fromErrno(errno);
    // Held while this stream writes, so that no other stream takes the file for a leftover. Where
    // the file system has no locks, no stream can remove a leftover either.
    ::flock(descriptor, LOCK_EX | LOCK_NB);
    // A stored movie is shared storage; the umask, and mkostemp, make files private.
    if (::fchmod(descriptor, 0644) != 0) {
        Error error = Error::fromErrno(errno);
        ::close(descriptor);
        if (!named.empty())
            ::unlink(named.c_str());
        return error;
    }
    descriptor_ = descriptor;
    target_ = target;
    temporary_ = named;
    written_ = 0;
    writebackFrom_ = 0;
    writeError_.reset();
    return {};
}

Result<void> FileStream::readAll(Bytes& buffer, std::uint64_t maxBytes) {
    if (!isOpen())
        return Error(ErrorCode::NotOpen);
    if (mode_ != FileMode::Read)
        return Error(ErrorCode::NotReadable);
    struct stat info {};
    if (::fstat(descriptor_, &info) != 0)
        return Error::fromErrno(errno);
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes)
        return Error(ErrorCode::TooLarge);

    // Sized from the file, and grown should the file grow while it is read, but never past one
    // byte over the limit: that byte tells a file that grew too large.
    std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, SIZE_MAX - 1)) + 1;
    try {
        Bytes data(std::min(static_cast<std::size_t>(info.st_size) + 1, room));
        std::size_t filled = 0;
        for (;;) {
            if (filled == data.size()) {
                if (filled == room)
                    return Error(ErrorCode::TooLarge);
                data.resize(std::min(room, data.size() * 2));
            }
            ssize_t count =
                ::pread(descriptor_, data.data() + filled, data.size() - filled, static_cast<off_t>(filled));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return Error::fromErrno(errno);
            if (count == 0)
                break;
            filled += static_cast<std::size_t>(count);
        }
        data.resize(filled);
        buffer = std::move(data);
    } catch (const std::bad_alloc&) {
        return Error(ErrorCode::NoMemory);
    }
    return {};
}

Result<void> FileStream::write(std::span<const std::uint8_t> bytes) {
    if (!isOpen())
        return Error(ErrorCode::NotOpen);
    if (mode_ != FileMode::Write)
        return Error(ErrorCode::NotWritable);
    // A stream that failed to write stays failed: no later bytes may land after the gap.
    if (writeError_)
        return *writeError_;
    while (!bytes.empty()) {
        ssize_t count = calls_->write(descriptor_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            writeError_ = Error::fromErrno(errno);
            return *writeError_;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(count));
        written_ += static_cast<std::uint64_t>(count);
    }
    // The disk is set to work on a long file as it is written, so that the flush at the end finds
    // little left to do. Only a start: how far it gets is the flush's to tell.
    if (written_ - writebackFrom_ >= writebackStep) {
        calls_->startWriteback(descriptor_, writebackFrom_, written_ - writebackFrom_);
        writebackFrom_ = written_;
    }
    return {};
}

Result<void> FileStream::close() {
    if (!isOpen())
        return Error(ErrorCode::NotOpen);
    if (mode_ == FileMode::Read) {
        discard();
        return {};
    }
    Result<void> status = commit();
    traceSave(status);
    return status;
}

Result<void> FileStream::flush() {
    std::optional<Error> error = writeError_;
    // On the disk before it has a name: no name ever stands for a file the disk has not all of.
    if (!error && calls_->fsync(descriptor_) != 0)
        error = Error::fromErrno(errno);
    if (!error)
        return {};
    discard();
    return *error;
}

Result<void> FileStream::commit() {
    TRY(flush());
    auto fail = [this](Error error) -> Result<void> {
        discard();
        return error;
    };
    // An unnamed file goes straight in where no file is; over an old one, only by a rename.
    bool inPlace = false;
    if (temporary_.empty()) {
        inPlace = calls_->link(descriptor_, target_.c_str()) == 0;
        if (!inPlace && errno != EEXIST)
            return fail(Error::fromErrno(errno));
        if (!inPlace) {
            if (Result<void> linked = linkHidden(); !linked)
                return fail(linked.release_error());
        }
    }
    if (!inPlace && calls_->rename(temporary_.c_str(), target_.c_str()) != 0)
        return fail(Error::fromErrno(errno));
    temporary_.clear();
    // The fsync has reported whatever the disk could not take; the file is in place now.
    ::close(descriptor_);
    descriptor_ = -1;
    // Best effort: a failure here cannot be undone.
    calls_->syncFolder(target_.parent_path().c_str());
    return {};
}

Result<void> FileStream::stage() {
    if (!isOpen())
        return Error(ErrorCode::NotOpen);
    if (mode_ != FileMode::Write)
        return Error(ErrorCode::NotWritable);
    TRY(flush());
    if (temporary_.empty()) {
        if (Result<void> linked = linkHidden(); !linked) {
            discard();
            return linked.release_error();
        }
    }
    return {};
}

Result<void> FileStream::place() {
    if (!isOpen() || temporary_.empty())
        return Error(ErrorCode::NotOpen);
    if (calls_->rename(temporary_.c_str(), target_.c_str()) != 0) {
        Error error = Error::fromErrno(errno);
        discard();
        return error;
    }
    temporary_.clear();
    // Held open until now: the lock on the hidden name keeps other saves from taking it for a
    // leftover.
    ::close(descriptor_);
    descriptor_ = -1;
    // Best effort, as after every rename: the new name survives a power cut. Before it lands, the
    // old file stands, with a leftover that the next save removes.
    calls_->syncFolder(target_.parent_path().c_str());
    return {};
}

Result<void> FileStream::linkHidden() {
    // A random name, taken only when free: another stream's hidden name is never replaced.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path hidden = target_.parent_path() / temporaryName(target_, randomSuffix());
        if (calls_->link(descriptor_, hidden.c_str()) == 0) {
            temporary_ = hidden;
            return {};
        }
        if (errno != EEXIST)
            return Error::fromErrno(errno);
    }
    return Error::fromErrno(EEXIST);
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
