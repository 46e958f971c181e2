#pragma once

#include "runtime/base/Bytes.h"
#include "runtime/base/Result.h"
#include "runtime/base/Trace.h"
#include "runtime/files/FileReference.h"
#include "runtime/files/FileStreamCalls.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tulvaro {

enum class FileMode { Read, Write };

// A synchronous stream on one file, opened either to read the whole file or to write it anew.
//
// A write never touches the target until close(). The bytes go to a file without a name in the
// target's folder; close() flushes it to the disk and then names it in one step: it is linked
// straight in where no file is, else linked to a hidden name beside the target and renamed over
// it. So a crash, a full disk or a failed write leaves either the old file or the complete new
// one, never a truncated mix, and a stream dropped without close() leaves the target as it was
// and nothing beside it.
//
// A named file of ours outlives a crash only from the short moment between that link and the
// rename, or where the file system has no unnamed files and a named temporary takes their place.
// Both are named ".TARGET.tmp-XXXXXX" and locked while their stream holds them; opening any file
// of a folder for writing first removes the unlocked ones there, so none stays past the next save
// into that folder.
//
// Each save attempt is traced once: "write PATH BYTES" when close() has put the file in place,
// "write failed PATH REASON" when opening or closing fails.
class FileStream {
public:
    FileStream() = default;
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opening to write creates the missing folders of the path. Package files are read-only.
    Result<void> open(const FileReference& file, FileMode mode);
    // The whole file from its start, replacing what the buffer held. A file over maxBytes fails
    // with "too-large" before any of it is read, and one that the memory cannot hold with
    // "out-of-memory"; the buffer is left alone on failure.
    Result<void> readAll(Bytes& buffer, std::uint64_t maxBytes);
    // Appends. After a failed write the stream refuses further writes and close() discards it.
    Result<void> write(std::span<const std::uint8_t> bytes);
    Result<void> close();

    // The steps of a save that runs off the loop thread, one thread at a time. None of them
    // traces: once the last is done, the owner traces the outcome on the loop thread with
    // traceSave().
    //
    // Opens as open() does for writing.
    Result<void> openToWrite(const FileReference& file);
    // The written file flushed to the disk and given a hidden name beside the target. A failure
    // discards the file.
    Result<void> stage();
    // The staged file renamed over the target in one step, and the folder synced after. A failure
    // discards the file.
    Result<void> place();
    // Gives up the file being written or staged: nothing of it stays.
    void discardWrite() { discard(); }
    // "write PATH BYTES" after a save put in place, "write failed PATH REASON" after any other.
    void traceSave(const Result<void>& outcome) const { traceSave(*trace_, devicePath_, written_, outcome); }
    static void traceSave(const Trace& trace, std::string_view devicePath, std::uint64_t bytes,
                          const Result<void>& outcome);
    std::uint64_t bytesWritten() const { return written_; }

    bool isOpen() const { return descriptor_ >= 0; }
    // The calls that later writes go through; the caller keeps them alive while the stream is open.
    void setCalls(FileStreamCalls& calls) { calls_ = &calls; }

private:
    Result<void> openForReading(const std::filesystem::path& host);
    Result<void> openForWriting(const FileReference& file);
    Result<void> openTemporary(const std::filesystem::path& target);
    Result<void> commit();
    // The written bytes on the disk; a failure, or an earlier failed write, discards the file.
    Result<void> flush();
    // Gives the unnamed file a free hidden name beside the target.
    Result<void> linkHidden();
    // Closes the descriptor and removes the named temporary of an uncommitted write.
    void discard();

    FileStreamCalls* calls_ = &FileStreamCalls::system();
    // The trace of the file system of the file opened.
    const Trace* trace_ = nullptr;
    int descriptor_ = -1;
    FileMode mode_ = FileMode::Read;
    std::string devicePath_;
    std::filesystem::path target_;
    // Empty while the file being written has no name.
    std::filesystem::path temporary_;
    std::uint64_t written_ = 0;
    // Where the bytes not yet handed to the disk's writeback begin.
    std::uint64_t writebackFrom_ = 0;
    // Set by a failed write; the stream refuses every later write and discards the file at close.
    std::optional<Error> writeError_;
};

} // namespace tulvaro
