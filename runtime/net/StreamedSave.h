#pragma once

#include "runtime/base/Result.h"
#include "runtime/crypto/Sha256.h"
#include "runtime/crypto/Sha256Hasher.h"
#include "runtime/files/FileReference.h"
#include "runtime/files/FileStream.h"
#include "runtime/loop/EventLoop.h"
#include "runtime/net/BodySink.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tulvaro {

// A download saved as it arrives. The loop thread copies the body's bytes into a few blocks; a
// worker thread of the save's own hashes each block (SHA-256) and writes it to an unnamed file
// beside the target while the next ones arrive. At the end the worker compares the digest with the
// accepted ones, flushes the file to the disk and renames it over the target in one step, and
// posts the outcome to the loop; renames and their posts go one save at a time, so that the loop
// hears of saves of one file in the order they were put in place. Bytes that match no accepted
// digest, and a save that fails, leave nothing behind; a kill at any moment leaves the old file
// or the new one.
//
// Memory stays at most blockCount blocks whatever the size of the body: when they are all full
// the save refuses bytes until the worker has freed half of them.
class StreamedSave final : public BodySink, public std::enable_shared_from_this<StreamedSave> {
public:
    static constexpr std::size_t blockBytes = 256 * 1024;
    static constexpr std::size_t blockCount = 8;

    static std::shared_ptr<StreamedSave> create(EventLoop& loop, FileReference target,
                                                std::vector<Sha256Digest> accepted);
    // Stops the worker; a file not yet put in place is discarded.
    ~StreamedSave() override;
    StreamedSave(const StreamedSave&) = delete;
    StreamedSave& operator=(const StreamedSave&) = delete;

    bool write(std::span<const std::uint8_t> bytes) override;
    void setRoomCallback(std::function<void()> onRoom) override { onRoom_ = std::move(onRoom); }
    void finish(std::function<void()> done) override;
    void abandon() override;

    // Once done: whether the file is in place, and the trace line that says what became of it
    // ("write PATH BYTES", "write failed PATH REASON" or "refused PATH digest-mismatch").
    bool saved() const { return !refused_ && outcome_ && outcome_->ok(); }
    void report() const;

private:
    struct Block {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0;
    };
    enum class End { Refused, Failed, Placed };

    StreamedSave(EventLoop& loop, FileReference target, std::vector<Sha256Digest> accepted);
    void startWorker();

    // The worker thread's part.
    void work(const std::weak_ptr<StreamedSave>& self);
    // The digest compared and the file flushed and put in place, or discarded; the outcome is
    // posted to the loop.
    void conclude(const std::weak_ptr<StreamedSave>& self);
    // The loop thread's part: what the worker posted.
    void roomFreed();
    void ended(End end, std::optional<Error> error);
    bool takeBlock();
    void queueFilled();
    void fail(Error error);

    EventLoop& loop_;
    const FileReference target_;
    const std::vector<Sha256Digest> accepted_;

    // The loop thread's own.
    Block filling_;
    std::function<void()> onRoom_;
    std::function<void()> done_;
    bool finishing_ = false;
    bool concluded_ = false;
    bool refused_ = false;
    std::optional<Result<void>> outcome_;
    // Set when the save cannot go on (no worker, no memory): bytes are dropped and the save fails.
    std::optional<Error> broken_;

    // Shared with the worker, under mutex_.
    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<Block> queue_;
    std::vector<Block> free_;
    std::size_t allocated_ = 0;
    bool ending_ = false;
    bool abandoned_ = false;
    bool wantRoom_ = false;

    // The worker's own until it has posted the outcome; the loop's afterwards.
    FileStream stream_;
    Sha256Hasher hasher_;
    std::optional<Error> writeError_;

    std::thread worker_;
};

} // namespace tulvaro
