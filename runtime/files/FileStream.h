#pragma once

#include "runtime/base/Bytes.h"
#include "runtime/files/FileReference.h"
#include "runtime/files/FileStatus.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace tulvaro {

enum class FileMode { Read, Write };

// A synchronous stream on one file, opened either to read the whole file or to write it anew.
//
// A write never touches the target until close(): the bytes go to a temporary file beside it,
// which close() flushes to the disk and renames over the target in one step. So a crash, a full
// disk or a failed write leaves either the old file or the complete new one, never a truncated
// mix, and a stream dropped without close() leaves the target as it was.
//
// Each save attempt is traced once: "write PATH BYTES" when close() has put the file in place,
// "write failed PATH REASON" when opening or closing fails.
class FileStream {
public:
    // The system calls of a write that a test can make fail, as a full or broken disk would.
    enum class Step { Write, Sync, Rename };
    // Gives the errno that the step fails with, or 0 to let it run.
    using FaultInjector = std::function<int(Step)>;

    FileStream() = default;
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opening to write creates the missing folders of the path. Package files are read-only.
    FileStatus open(const FileReference& file, FileMode mode);
    // The whole file from its start, replacing what the buffer held. A file over maxBytes fails
    // with "too-large" before any of it is read, and one that the memory cannot hold with
    // "out-of-memory"; the buffer is left alone on failure.
    FileStatus readAll(Bytes& buffer, std::uint64_t maxBytes);
    // Appends. After a failed write the stream refuses further writes and close() discards it.
    FileStatus write(std::span<const std::uint8_t> bytes);
    FileStatus close();

    bool isOpen() const { return descriptor_ >= 0; }
    void setFaultInjector(FaultInjector injector) { faults_ = std::move(injector); }

private:
    FileStatus openForReading(const std::filesystem::path& host);
    FileStatus openForWriting(const FileReference& file);
    FileStatus commit();
    // Closes the descriptor and removes the temporary file of an uncommitted write.
    void discard();
    int injectedFault(Step step) const { return faults_ ? faults_(step) : 0; }

    int descriptor_ = -1;
    FileMode mode_ = FileMode::Read;
    std::string devicePath_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::uint64_t written_ = 0;
    FileStatus writeError_ = FileStatus::success();
    FaultInjector faults_;
};

} // namespace tulvaro
